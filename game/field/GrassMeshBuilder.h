// The arithmetic of a field's two grass meshes, apart from the scene: what a blade looks like, which
// cells grow one and which blades the reduced mesh keeps. It reads only what it is handed (the blade
// sizes, the field's cells and a random generator), so a field can be built on any thread, and it
// writes every list once, straight into buffers sized for the field.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Random.h"
#include "engine/render/Mesh.h"

namespace mf {

// A grass generator's designer values (half-widths, heights and random ranges, world units).
struct BladeSizes {
    float grassSize = 0.1f;
    float grassHeight = 5.0f;
    float heightRandom = 0.1f;
    float tiltRandom = 0.1f;
    float positionRandom = 0.1f;
    float thicknessRandom = 0.1f;
};

// The field as its grass sees it when it grows: per grid cell whether the shape's mask is below 1
// (the blades there get vertex alpha 0) and whether it has no grass.
struct GrassCells {
    Vec3 origin;              // the grass object's world position
    float spacing = 0.3125f;  // between grid points
    std::vector<uint8_t> belowMask;
    std::vector<uint8_t> empty;
};

// One level of detail: the lists a mesh is made from, and the grid cell whose texel each blade shows.
struct GrassLodData {
    std::vector<Vec3> vertices;
    std::vector<Vec2> uvs;
    std::vector<Rgba> colors;
    std::vector<uint32_t> triangles;
    std::vector<Vec3> normals;
    std::vector<int> bladeCells;
};
using GrassMeshData = std::array<GrassLodData, 2>;

// A field's two meshes, "LOD0" (full) and "LOD1" (reduced), and each blade's cell.
struct GrassMeshes {
    std::array<std::shared_ptr<Mesh>, 2> meshes;
    std::array<std::vector<int>, 2> bladeCells;
};

class GrassMeshBuilder {
public:
    // Full mesh: vertices left, tip, right, back; triangles (L, T, R) and (L, K, T).
    static constexpr int FULL_VERTICES = 4;
    static constexpr std::array<uint32_t, 6> FULL_PATTERN{0, 1, 2, 0, 3, 1};
    // Reduced mesh: tip, right, back; one triangle.
    static constexpr int REDUCED_VERTICES = 3;
    static constexpr std::array<uint32_t, 3> REDUCED_PATTERN{0, 1, 2};

    // Both meshes' lists. Takes from `random` exactly the draws of the field, in its order: per cell
    // rx and rz, and for a cell that grows a blade tw, t1, t2, t3 and th.
    static GrassMeshData Build(const BladeSizes& sizes, const GrassCells& cells, Random& random);
    // Takes the same draws from `random` as Build and builds nothing: what comes next from the
    // generator is what would come after Build.
    static void SkipDraws(const BladeSizes& sizes, const GrassCells& cells, Random& random);
    // The meshes made from the lists (which they take over).
    static GrassMeshes MakeMeshes(GrassMeshData data);
};

}  // namespace mf
