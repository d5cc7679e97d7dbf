// One grass field of the chain: builds the field's blade model, its materials, its push-map camera
// and its grass meshes once (Generate), and makes a reused field look new (ResetGrass). The grass of
// a field is one mesh per level of detail, never rebuilt; cutting only changes the blade model.
#pragma once

#include <memory>
#include <vector>

#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Texture.h"
#include "engine/scene/Component.h"
#include "engine/scene/SceneObject.h"
#include "game/field/FieldData.h"
#include "game/field/FieldObstacle.h"
#include "game/field/GrassMeshBuilder.h"
#include "game/field/GrassStatePass.h"
#include "game/field/LODHandler.h"

namespace mf {

class EntitiesPlacer;
class GrassGround;
class GrassMeshWorkers;

class GrassGenerator : public Component {
    MF_TYPE(GrassGenerator)
public:
    // Entry border (0) and exit border (1) of the field; the level manager moves and switches their
    // objects to open and close the way between fields.
    std::vector<Ref<Collider>> Borders;
    Ref<LODHandler> LOD;
    std::shared_ptr<FieldData> Field;
    Ref<Camera> FieldCamera;
    Ref<GrassStatePass> GrassAndShadowUpdate;

    // Builds everything for this field, once. `colors` is a 16,384-entry flat colour array, or
    // nullptr for a field that takes the colour texture of level texture index `levelTextureIndex`
    // (the level manager's GetTextureIndex). The push map is cleared to `clearTexture`.
    // Given `workers`, the grass meshes grow there and arrive with its Finish: until then LOD is in
    // place (and takes a level) but shows nothing, and the blades are not drawn. Either way the
    // field grows the same blades and takes the same random draws. Given `samples`, field textures
    // another field has read already are not read again. A `spare` waits in the pool, hidden, and
    // is regrown (ResetGrass) and its pass reset before it is shown: its push map and grass state
    // are drawn then, not now.
    void Generate(const std::vector<Rgba>* colors, int levelTextureIndex, std::shared_ptr<ImageTexture> clearTexture,
                  GrassMeshWorkers* workers = nullptr, FieldTextureSamples* samples = nullptr, bool spare = false);
    std::string MissingSceneData() const override;
    // Regrows a reused field with a flat colour array / with the colour texture of a level texture
    // index, clears its push map, re-rolls its entities and restores its fences and borders.
    void ResetGrass(const std::vector<Rgba>& colors);
    void ResetGrass(int levelTextureIndex);
    // Every obstacle's trigger on (the field has become current).
    void EnableFence();
    // Hides the first and the last fence row (the field where the player starts).
    void HideFence();

    // Read by tests and diagnostics.
    const std::vector<Ref<FieldObstacle>>& Fences() const { return _fences; }
    const std::vector<Ref<EntitiesPlacer>>& EntityPlacers() const { return _entityPlacers; }
    bool IsFenceInactive() const { return _isFenceInactive; }
    // The push map the field camera draws into (bound to the grass material as "_PushMap").
    RenderTexture* PushMap() const;

private:
    void SetFieldData(FieldData& filedData, FieldTextureSamples* samples, bool spare);
    void BuildMeshes(GrassMeshWorkers* workers);
    void AddMeshComponents();
    // Hands the two meshes to the standing-blade keeper and the LOD switcher.
    void SetMeshes(GrassMeshes grass);
    void ResetSector();
    void ResetFencesAndBorders();
    SceneObject& SectorRoot() const;

    std::vector<std::shared_ptr<ImageTexture>> _grassTextures;
    std::shared_ptr<Material> _grassMaterial;
    std::shared_ptr<Material> _shadowMaterial;
    float _grassSize = 0.1f;
    float _grassHeight = 5.0f;
    float _heightRandom = 0.1f;
    float _tiltRandom = 0.1f;
    float _positionRandom = 0.1f;
    float _thicknessRandom = 0.1f;
    Ref<GrassGround> _grassGround;
    std::vector<Ref<FieldObstacle>> _fences;
    std::vector<Ref<EntitiesPlacer>> _entityPlacers;
    bool _isFenceInactive = false;
    std::shared_ptr<ImageTexture> _clearTexture;  // what the push map is cleared to
};

}  // namespace mf
