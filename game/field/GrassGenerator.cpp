/*
 * Grows one grass field on its sector, with its model, push map, ground, obstacles, entities and
 * blade meshes, and later puts the same field back for another round. Generate runs first and
 * makes a new FieldData, which the other steps read and write. The meshes are built in place or by
 * a worker, whose result comes back through SetMeshes. ResetGrass recolours the existing model and
 * resets the sector without building meshes again. The scene parts used here without a null test
 * are the ones MissingSceneData checks.
 */
#include "game/field/GrassGenerator.h"

#include <cmath>

#include "engine/core/Random.h"
#include "engine/render/Graphics.h"
#include "engine/render/MeshDrawer.h"
#include "game/core/Layers.h"
#include "game/field/EntitiesPlacer.h"
#include "game/field/GrassGround.h"
#include "game/field/GrassMeshBuilder.h"
#include "game/field/GrassMeshWorkers.h"
#include "game/field/LODHandler.h"
#include "game/field/StandingBladesMesh.h"

namespace mf {

namespace {
constexpr int N = FieldParams::TEXTURE_SIZE;
// The field camera draws only the pushers into the push map.
constexpr int PUSH_MAP_LAYER_MASK = 1 << GameLayers::PUSH;

// Without a clear texture the map keeps its present contents.
void ClearPushMap(RenderTexture& pushMap, ImageTexture* clear) {
    if (clear) Graphics::Blit(*clear, pushMap);
}
}  // namespace

// Obstacles and entity placers are searched from the parent, so they may sit beside the grass
// object; an object without a parent is its own root.
SceneObject& GrassGenerator::SectorRoot() const {
    SceneObject* parent = GetObject().Parent();
    return parent ? *parent : GetObject();
}

// Null until SetFieldData has found the camera; the camera's TargetTexture keeps the map alive,
// the caller does not.
RenderTexture* GrassGenerator::PushMap() const { return FieldCamera ? FieldCamera->TargetTexture.get() : nullptr; }

// What a field cannot be grown without; the sector templates are checked when they load.
std::string GrassGenerator::MissingSceneData() const {
    const SceneObject& self = GetObject();
    if (!self.FindComponentInChildren<Camera>(true)) return "no Camera (the field camera) on the object or below it";
    if (!self.FindComponent<GrassGround>()) return "no GrassGround on the object";
    if (!self.FindComponent<GrassStatePass>()) return "no ShadowBlit on the object";
    if (!self.FindComponent<MeshDrawer>()) return "no MeshDrawer on the object";
    if (!self.FindComponent<MeshFilter>()) return "no MeshFilter on the object";
    // A field opens and closes its entry (0) and exit (1) borders.
    if (Borders.size() < 2)
        return "Borders lists " + std::to_string(Borders.size()) + " colliders, not the entry and the exit";
    for (size_t i = 0; i < 2; ++i)
        if (!Borders[i]) return "Borders/" + std::to_string(i) + " is not set";
    if (_grassTextures.empty()) return "_grassTextures is empty (a shape texture and at least one colour texture)";
    for (size_t i = 0; i < _grassTextures.size(); ++i) {
        const ImageTexture* t = _grassTextures[i].get();
        if (!t) return "_grassTextures/" + std::to_string(i) + " is not set";
        // Sampling steps Width / 128 pixels along both axes: a width of 256 gives step 2 and a
        // last pixel of 254. A width below 128 would give step 0, and a height below the width
        // would put the last rows outside the texture.
        if (t->Width() < N || t->Width() % N != 0 || t->Height() < t->Width())
            return "_grassTextures/" + std::to_string(i) + " is " + std::to_string(t->Width()) + " x " +
                   std::to_string(t->Height()) + " pixels; a field texture is a square of a multiple of 128";
    }
    return {};
}

// SetFieldData comes before any colouring, because both colour paths take the blades' alpha from
// the shape texture it caches. Given colours must hold at least one entry, which also tints the
// ground, and no more than BLADE_COUNT.
void GrassGenerator::Generate(const std::vector<Rgba>* colors, int levelTextureIndex,
                              std::shared_ptr<ImageTexture> clearTexture, GrassMeshWorkers* workers,
                              FieldTextureSamples* samples, bool spare) {
    _clearTexture = std::move(clearTexture);
    SceneObject& root = SectorRoot();
    Field = std::make_shared<FieldData>();
    Field->name = root.Name();
    SetFieldData(*Field, samples, spare);
    _grassGround = GetObject().FindComponent<GrassGround>();

    if (colors) {
        Field->Params.ResetField(*colors);
        _grassGround->Setup((*colors)[0]);
    } else {
        // Cached samples keep the order of _grassTextures, so k indexes both. With four textures,
        // level index 5 gives 5 mod 3 + 1 = 3, and index 0 gives 1, never the shape at 0.
        int k = 0;
        Field->Params.ResetFieldFrom(levelTextureIndex, k);
        _grassGround->Setup(_grassTextures[static_cast<size_t>(k)]);
    }

    GrassAndShadowUpdate = GetObject().FindComponent<GrassStatePass>();
    GrassAndShadowUpdate->Setup(Field, !spare);

    std::vector<FieldObstacle*> fences;
    root.FindComponentsInChildren<FieldObstacle>(fences);
    // Holds every obstacle of the sector, not fence segments alone; just the segments are disarmed
    // below.
    _fences.assign(fences.begin(), fences.end());
    for (FieldObstacle* fence : fences) {
        fence->Setup();
        if (fence->IsFence()) fence->DisableCollider();
    }
    std::vector<EntitiesPlacer*> placers;
    root.FindComponentsInChildren<EntitiesPlacer>(placers);
    _entityPlacers.assign(placers.begin(), placers.end());
    for (EntitiesPlacer* placer : placers) placer->Setup();

    GetObject().FindComponent<MeshDrawer>()->SetMaterial(Field->Params.grassMaterial);
    BuildMeshes(workers);
}

void GrassGenerator::SetFieldData(FieldData& filedData, FieldTextureSamples* samples, bool spare) {
    FieldParams& params = filedData.Params;
    params.SetGrassTransform(&GetObject());
    // Each field gets its own copy, since its push map is bound to the material; an unset material
    // is replaced by a blank one instead of failing.
    params.grassMaterial = _grassMaterial ? _grassMaterial->Copy() : std::make_shared<Material>();
    params.shadowMaterial = _shadowMaterial ? _shadowMaterial->Copy() : std::make_shared<Material>();

    FieldCamera = GetObject().FindComponentInChildren<Camera>(true);
    FieldCamera->CullingMask = PUSH_MAP_LAYER_MASK;
    // The camera may not have been created yet: its creation hook reads the clear mode from `Clear`.
    FieldCamera->Clear = "nothing";
    FieldCamera->ClearMode = CameraClear::Nothing;

    auto pushMap = std::make_shared<RenderTexture>(N, N, false);
    pushMap->Name = SectorRoot().Name() + "_PushMap";
    // The camera clears nothing, so what is drawn stays until this blit. A spare field skips it
    // here; ResetSector does it when the field is reset.
    if (!spare) ClearPushMap(*pushMap, _clearTexture.get());
    FieldCamera->TargetTexture = pushMap;
    params.grassMaterial->SetTexture("_PushMap", pushMap);
    // The grass shader finds a blade's base from its uv with this.
    params.grassMaterial->SetNumber("_FieldLength", FieldParams::MAX_FIELD_LENGTH);

    filedData.GrassLeft = 1.0f;
    params.potentialScrapsList.clear();
    // The lists the mower fills every frame hold at most one entry per blade: sized once here, they
    // never grow during play.
    params.potentialScrapsList.reserve(FieldParams::BLADE_COUNT);
    params.ReserveQueryLists();
    int grassCount = 0;
    params.CacheTextures(_grassTextures, grassCount, samples);
    filedData.InitialGrassCount = grassCount;

    // Positions are relative to the field's origin, which GetPosition adds. Index 130 is row 1,
    // column 2, so it lies at x 0.625, z 0.3125.
    const float d = params.GrassDensity();
    params.grassPositions.assign(FieldParams::BLADE_COUNT, Vec3::Zero());
    for (int r = 0; r < N; ++r)
        for (int c = 0; c < N; ++c) params.grassPositions[static_cast<size_t>(r * N + c)] = {d * c, 0, d * r};
}

void GrassGenerator::BuildMeshes(GrassMeshWorkers* workers) {
    FieldParams& params = Field->Params;
    GrassCells cells;
    cells.origin = GetTransform().Position();
    cells.spacing = params.GrassDensity();
    cells.belowMask.resize(FieldParams::BLADE_COUNT);
    cells.empty.resize(FieldParams::BLADE_COUNT);
    for (size_t i = 0; i < cells.empty.size(); ++i) {
        // The mask is the shape's alpha rounded down and the colour's alpha is rounded up, so a
        // half-transparent pixel is below the mask yet not empty.
        cells.belowMask[i] = params.grassMask[i] < 1;
        cells.empty[i] = params.grassColors[i].a < 1;
    }
    const BladeSizes sizes{_grassSize, _grassHeight, _heightRandom, _tiltRandom, _positionRandom, _thicknessRandom};
    if (!workers) {
        SetMeshes(GrassMeshBuilder::MakeMeshes(GrassMeshBuilder::Build(sizes, cells, Random::Shared())));
        return;
    }
    // The worker draws from a copy of the shared generator as it stands now; the shared one moves on
    // past this field's draws at once, so the next field and everything after draw what they always
    // have.
    Random draws = Random::Shared();
    // Must use up exactly as many draws as Build does for the same cells, and run before cells is
    // moved into the job.
    GrassMeshBuilder::SkipDraws(sizes, cells, Random::Shared());
    AddMeshComponents();
    workers->Add(
        [sizes, cells = std::move(cells), draws]() mutable {
            return GrassMeshBuilder::MakeMeshes(GrassMeshBuilder::Build(sizes, cells, draws));
        },
        [self = Ref<GrassGenerator>(this)](GrassMeshes& grass) {
            if (self) self->SetMeshes(std::move(grass));
        });
}

// LOD doubles as the mark that both components exist, so the second call, from SetMeshes after a
// worker's job, adds nothing.
void GrassGenerator::AddMeshComponents() {
    if (LOD) return;
    GetObject().AddComponent<StandingBladesMesh>();
    LOD = GetObject().AddComponent<LODHandler>();
}

void GrassGenerator::SetMeshes(GrassMeshes grass) {
    AddMeshComponents();
    using Shape = StandingBladesMesh::BladeShape;
    const auto& full = GrassMeshBuilder::FULL_PATTERN;
    const auto& reduced = GrassMeshBuilder::REDUCED_PATTERN;
    // Reads the meshes before LOD->Setup below takes them over by move.
    GetObject().FindComponent<StandingBladesMesh>()->Setup(
        Field, grass.meshes,
        {Shape{GrassMeshBuilder::FULL_VERTICES, {full.begin(), full.end()}},
         Shape{GrassMeshBuilder::REDUCED_VERTICES, {reduced.begin(), reduced.end()}}},
        grass.bladeCells);
    LOD->Setup(std::move(grass.meshes));
}

void GrassGenerator::ResetGrass(const std::vector<Rgba>& colors) {
    Field->Params.ResetField(colors);
    _grassGround->Setup(colors[0]);
    ResetSector();
}

void GrassGenerator::ResetGrass(int levelTextureIndex) {
    int k = 0;
    Field->Params.ResetFieldFrom(levelTextureIndex, k);
    _grassGround->Setup(_grassTextures[static_cast<size_t>(k)]);
    ResetSector();
}

void GrassGenerator::ResetSector() {
    if (RenderTexture* pushMap = PushMap()) ClearPushMap(*pushMap, _clearTexture.get());
    // Clearing first keeps a group from holding both its old and its new entity.
    for (const Ref<EntitiesPlacer>& placer : _entityPlacers) {
        placer->Clear();
        placer->Fill();
    }
    ResetFencesAndBorders();
}

void GrassGenerator::ResetFencesAndBorders() {
    SceneObject& entry = Borders[0]->GetObject();
    entry.SetActive(true);
    // A relative move that undoes the entry border's shift for the open door; a second reset
    // without a door opening in between would leave it 7.1 too far along x.
    entry.GetTransform().Translate({FieldParams::DOOR_SHIFT, 0, 0});
    Borders[1]->GetObject().SetActive(true);
    if (_isFenceInactive) {
        _fences.front()->GetObject().Parent()->Parent()->SetActive(true);
        _fences.back()->GetObject().Parent()->Parent()->SetActive(true);
        _isFenceInactive = false;
    } else {
        for (const Ref<FieldObstacle>& fence : _fences) {
            fence->Restore();
            fence->DisableCollider();
        }
    }
}

void GrassGenerator::EnableFence() {
    for (const Ref<FieldObstacle>& fence : _fences) fence->EnableCollider();
}

void GrassGenerator::HideFence() {
    // Returning before the flag is set also keeps ResetFencesAndBorders from calling front() on an
    // empty list.
    if (_fences.empty()) return;
    // Hides the grandparents of the first and last obstacle found, so both need at least two
    // levels of parents.
    _fences.front()->GetObject().Parent()->Parent()->SetActive(false);
    _fences.back()->GetObject().Parent()->Parent()->SetActive(false);
    _isFenceInactive = true;
}

// Order counts in two lists: Borders holds the entry, then the exit; _grassTextures holds the
// shape, then the colour textures.
MF_REFLECT(GrassGenerator) {
    MF_FIELD(Borders);
    MF_FIELD(_grassTextures);
    MF_FIELD(_grassMaterial);
    MF_FIELD(_shadowMaterial);
    MF_FIELD(_grassSize);
    MF_FIELD(_grassHeight);
    MF_FIELD(_heightRandom);
    MF_FIELD(_tiltRandom);
    MF_FIELD(_positionRandom);
    MF_FIELD(_thicknessRandom);
}

}  // namespace mf
