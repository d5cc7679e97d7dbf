// The blade model of one grass field: 128 x 128 blades on a regular grid (columns along world x,
// rows along world z, spacing 0.3125), with the live state of every blade in `grassColors` (alpha 1:
// standing, 0: cut or no grass) and the bookkeeping for cut-off clumps.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Material.h"
#include "engine/render/Texture.h"
#include "engine/scene/Asset.h"
#include "engine/scene/Ref.h"

namespace mf {

class SceneObject;

// A rectangle of grid cells, bounds included.
struct CellRect {
    int rowMin, rowMax, colMin, colMax;
};

// Who follows the blade changes of a field; each takes its own view of them.
enum class CellWatcher { ShadowPass, GrassMesh, COUNT };

// Field textures as the field model samples them, shared by the fields laid out together: sectors
// made from the same textures read each one once and keep one copy of what it gave. Only for as
// long as those textures do not change.
class FieldTextureSamples {
public:
    struct Samples {
        std::vector<Rgba> colors;  // as the field model keeps them (alpha 0 or 1)
        std::vector<float> mask;   // a shape texture's only (sampled with its own alpha)
        int grassCount = 0;        // likewise
    };
    // A texture sampled with the alpha of `alphaFrom` (the shape's samples), or with its own when
    // null; nullptr when not kept yet.
    std::shared_ptr<const Samples> Find(const Samples* alphaFrom, const ImageTexture& texture) const;
    void Keep(const Samples* alphaFrom, const ImageTexture& texture, std::shared_ptr<const Samples> samples);

private:
    struct Entry {
        const Samples* alphaFrom;
        const ImageTexture* texture;
        std::shared_ptr<const Samples> samples;
    };
    std::vector<Entry> _entries;
};

struct FieldParams {
    static constexpr int TEXTURE_SIZE = 128;
    static constexpr float MAX_FIELD_LENGTH = 40.0f;
    static constexpr int BLADE_COUNT = TEXTURE_SIZE * TEXTURE_SIZE;
    // How far a field's entry border stands back in the previous field while its door is open; the
    // level manager moves it by as much when the door opens and closes.
    static constexpr float DOOR_SHIFT = 7.1f;

    // The field's scene object; its world position is the field origin.
    void SetGrassTransform(SceneObject* grassObject) { _grassTransform = grassObject; }
    float GrassDensity();

    std::shared_ptr<Material> grassMaterial;
    std::shared_ptr<Material> shadowMaterial;
    std::vector<Vec3> grassPositions;
    std::vector<Rgba> grassColors;
    std::vector<float> grassMask;
    std::vector<int> potentialScrapsList;

    Vec3 GetPosition(int index) const;
    // Blades still standing (alpha above 0). Kept current by CutBlade and BladesChanged, so reading it
    // every frame costs nothing.
    int StandingCount() const { return _standing; }
    // Cuts one blade if it stands: alpha 0, one fewer standing, its row marked as changed.
    void CutBlade(int index);
    // Whoever writes grassColors other than through CutBlade calls this afterwards: the count is taken
    // again and every row is marked as changed.
    void BladesChanged();
    // The grid cells changed since this watcher's last call (false when none).
    bool TakeChangedCells(CellWatcher watcher, CellRect& changed);
    // Samples the field textures (the shape first), taking what `shared` already holds.
    void CacheTextures(const std::vector<std::shared_ptr<ImageTexture>>& textures, int& grassCount,
                       FieldTextureSamples* shared = nullptr);
    // Recolours from the colour texture of a level texture index t (the level manager's
    // GetTextureIndex): texture (t mod (textures - 1)) + 1, which it reports.
    void ResetFieldFrom(int levelTextureIndex, int& textureIndex);
    void ResetField(const std::vector<Rgba>& colors);
    // Grid points inside the world box p1 (minimum corner) .. p2 (maximum corner); the field's own
    // reused list, valid until the next call.
    const std::vector<int>& GetIndicesBetwen(Vec3 p1, Vec3 p2);
    // The four grid cells around a world point (returned by value: no allocation).
    std::array<int, 4> GetIndicesClosestTo(Vec3 position, bool& isPositionInside) const;
    // The same for a field whose origin and grid spacing are given, without its scene object.
    static std::array<int, 4> CellsAround(Vec3 position, Vec3 origin, float spacing, bool& isPositionInside);
    void MarkAsPotentialScraps(int index);
    // Sizes the reused query lists for a whole field, so no query grows them during play.
    void ReserveQueryLists();
    // The isolated standing clump containing startingIndex if smaller than count, else empty; the
    // field's own reused list, valid until the next call.
    const std::vector<int>& GetScrapsIndices(int startingIndex, int& count);

private:
    void CountingGrassBlades(int index, std::vector<int>& removeList, int& count);
    Vec3 Origin() const;

    void MarkCellChanged(int index);

    Ref<SceneObject> _grassTransform;
    int _standing = 0;
    static constexpr CellRect NO_CELLS{TEXTURE_SIZE, -1, TEXTURE_SIZE, -1};  // empty while min > max
    std::array<CellRect, static_cast<size_t>(CellWatcher::COUNT)> _changed{NO_CELLS, NO_CELLS};
    float _grassDensity = 0;
    std::vector<std::shared_ptr<const FieldTextureSamples::Samples>> _textureColorsList;
    std::vector<int> _removeList;
    std::vector<int> _indicesList;
    // Flood-fill membership: blade i is in _removeList when _visited[i] == _visitStamp, so the test
    // costs nothing and needs no clearing between calls.
    std::vector<uint32_t> _visited;
    uint32_t _visitStamp = 0;
    std::vector<std::array<int, 2>> _fillStack;
};

// Inline: the grass takes it once for every cell when a field grows.
inline std::array<int, 4> FieldParams::CellsAround(Vec3 position, Vec3 o, float d, bool& isPositionInside) {
    isPositionInside = true;
    float gx = (position.x - o.x) / d;
    float gz = (position.z - o.z) / d;
    constexpr float HIGH = 126.999f, LOW = 0.001f;
    // Written so that NaN counts as outside and is clamped too: every index stays in the field.
    if (!(gx >= 0 && gx <= HIGH && gz >= 0 && gz <= HIGH)) {
        isPositionInside = false;
        auto clamp = [](float v) { return v >= LOW ? (v <= HIGH ? v : HIGH) : LOW; };
        gx = clamp(gx);
        gz = clamp(gz);
    }
    const int x0 = static_cast<int>(std::floor(gx)), x1 = static_cast<int>(std::ceil(gx));
    const int z0 = static_cast<int>(std::floor(gz)), z1 = static_cast<int>(std::ceil(gz));
    return {x0 + z0 * TEXTURE_SIZE, x1 + z0 * TEXTURE_SIZE, x0 + z1 * TEXTURE_SIZE, x1 + z1 * TEXTURE_SIZE};
}

// A field's model, made at run time by its grass generator and named after its sector.
class FieldData : public Asset {
    MF_TYPE(FieldData)
public:
    std::string name;
    float GrassLeft = 1.0f;
    FieldParams Params;
    int InitialGrassCount = 0;
};

}  // namespace mf
