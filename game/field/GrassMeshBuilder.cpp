/*
 * Grows a field's blades on a jittered grid and turns them into the lists of a full and a reduced
 * mesh. One grid walk takes all the random draws, and building and skipping share it, so both
 * leave the generator in the same state. Building runs in two passes: the walk settles positions,
 * alpha and cells, then the remaining lists are filled from those records. The reduced lists are
 * copied from the full ones, so they come last. Making the meshes moves the finished lists out of
 * the data.
 */
#include "game/field/GrassMeshBuilder.h"

#include <cmath>
#include <string>

#include "engine/scene/SceneObject.h"
#include "game/field/FieldData.h"

namespace mf {

namespace {
constexpr int N = FieldParams::TEXTURE_SIZE;
constexpr float L = FieldParams::MAX_FIELD_LENGTH;
constexpr size_t MOST_BLADES = FieldParams::BLADE_COUNT - 1;  // the last cell never gets a blade
// Blades near the far corner always stay in the reduced mesh; beyond, only bands survive.
constexpr Vec3 LOD_CENTRE{L, 0, L};
constexpr float LOD_KEEP_DISTANCE = 18.0f;
constexpr float LOD_BAND = 0.9f;

// Walks the grid row by row, column by column, drawing as the field always has, and hands every
// blade to `onBlade` with its base point, its vertex alpha and its five draws.
template <class OnBlade>
void WalkGrid(const BladeSizes& s, const GrassCells& cells, Random& random, OnBlade&& onBlade) {
    const float d = cells.spacing;
    for (int r = 0; r < N; ++r) {
        for (int c = 0; c < N; ++c) {
            // Row and column are both at their last value here, so leaving the inner loop ends the
            // whole walk.
            if (r == N - 1 && c == N - 1) break;
            // The two position draws come before the emptiness test because the jittered point
            // decides which cells are looked at. A cell without a blade therefore still uses up
            // two draws.
            const float rx = random.Range(-s.positionRandom, s.positionRandom);
            const float rz = random.Range(-s.positionRandom, s.positionRandom);
            const Vec3 b{c * d + rx, 0, r * d + rz};

            bool inside = false;
            const std::array<int, 4> around = FieldParams::CellsAround(b + cells.origin, cells.origin, d, inside);
            float alpha = 1;
            int empty = 0;
            // One cell below the mask is enough to set alpha 0, but a blade is left out only when
            // all four cells are empty. The sum relies on the empty flags being 0 or 1.
            for (int cell : around) {
                if (cells.belowMask[static_cast<size_t>(cell)]) alpha = 0;
                empty += cells.empty[static_cast<size_t>(cell)];
            }
            if (empty == 4) continue;

            // Each draw is a statement of its own: C++ leaves the evaluation order of function
            // arguments open, and a changed order would grow different blades from the same seed.
            const float tw = random.Range(-s.thicknessRandom, s.thicknessRandom);
            const float t1 = random.Range(-s.tiltRandom, s.tiltRandom);
            const float t2 = random.Range(-s.tiltRandom, s.tiltRandom);
            const float t3 = random.Range(-s.tiltRandom, s.tiltRandom);
            const float th = random.Range(-s.heightRandom, s.heightRandom);
            onBlade(b, alpha, tw, t1, t2, t3, th);
        }
    }
}

// Outside the kept radius, the sine of a rising phase picks rings that get narrower with distance.
// At distance 22, q is 0.55 and the phase about 1.47 PI, so the sine is near -1 and the blade
// stays; at 40 the phase is 6 PI, the sine is near 0 and the blade goes.
bool InReducedMesh(Vec3 b) {
    const float dist = Distance(LOD_CENTRE, b);
    if (dist <= LOD_KEEP_DISTANCE) return true;
    const float q = dist / L;
    return std::fabs(std::sin(std::pow(6.0f, q) * q * PI)) >= LOD_BAND;
}

// What the walk leaves for the second pass of each blade.
struct Blade {
    Vec2 uv;
    float alpha;
    int cell;
};
}  // namespace

GrassMeshData GrassMeshBuilder::Build(const BladeSizes& s, const GrassCells& cells, Random& random) {
    GrassMeshData data;
    GrassLodData& full = data[0];
    GrassLodData& reduced = data[1];
    std::vector<Blade> blades;
    blades.reserve(MOST_BLADES);
    std::vector<uint32_t> kept;  // the blades the reduced mesh keeps
    kept.reserve(MOST_BLADES);
    full.vertices.reserve(MOST_BLADES * FULL_VERTICES);

    // The walk fixes the blades, their draws and the full mesh's positions...
    WalkGrid(s, cells, random, [&](Vec3 b, float alpha, float tw, float t1, float t2, float t3, float th) {
        const float w = s.grassSize + tw;
        const float h = s.grassHeight + th;
        // The blade's record is pushed further down, so the current size is this blade's own
        // index.
        if (InReducedMesh(b)) kept.push_back(static_cast<uint32_t>(blades.size()));
        full.vertices.push_back(b - Vec3{w, 0, 0});
        full.vertices.push_back(b + Vec3{t1 + 0.25f, h + t2, t3 + 0.25f});
        full.vertices.push_back(b + Vec3{w, 0, 0});
        full.vertices.push_back(b + Vec3{-w, 0, 2 * w});
        const Vec2 uv{b.x / L, b.z / L};
        // Rounds to the nearest grid point, row first: with 128 cells over 40 units, x = 1.0 gives
        // 3.2 and so column 3. The clamp keeps blades jittered past the edge inside the grid.
        const int cell = ClampInt(static_cast<int>(std::floor(uv.y * N + 0.5f)), 0, N - 1) * N +
                         ClampInt(static_cast<int>(std::floor(uv.x * N + 0.5f)), 0, N - 1);
        blades.push_back({uv, alpha, cell});
    });

    // ...then each list is written in one go, at its final size.
    const size_t n = blades.size();
    full.uvs.resize(n * FULL_VERTICES);
    full.colors.resize(n * FULL_VERTICES);
    full.bladeCells.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const Blade& blade = blades[i];
        const Rgba color{1, 1, 1, blade.alpha};
        // All vertices of a blade share one uv, so the whole blade shows a single texel and takes
        // one colour.
        for (size_t v = i * FULL_VERTICES; v < (i + 1) * FULL_VERTICES; ++v) {
            full.uvs[v] = blade.uv;
            full.colors[v] = color;
        }
        full.bladeCells[i] = blade.cell;
    }
    full.normals.assign(n * FULL_VERTICES, Vec3::Up());
    full.triangles.resize(n * FULL_PATTERN.size());
    // Indices are the pattern shifted by the blade's first vertex: blade 2 starts at vertex 8, so
    // its first triangle is 8, 9, 10.
    for (size_t i = 0; i < n; ++i)
        for (size_t k = 0; k < FULL_PATTERN.size(); ++k)
            full.triangles[i * FULL_PATTERN.size() + k] = static_cast<uint32_t>(i * FULL_VERTICES) + FULL_PATTERN[k];

    // The reduced blade is the full one without its left vertex.
    const size_t m = kept.size();
    reduced.vertices.resize(m * REDUCED_VERTICES);
    reduced.uvs.resize(m * REDUCED_VERTICES);
    reduced.colors.resize(m * REDUCED_VERTICES);
    reduced.bladeCells.resize(m);
    for (size_t j = 0; j < m; ++j) {
        const size_t i = kept[j];
        for (size_t v = 0; v < REDUCED_VERTICES; ++v) {
            // The 1 steps over the left vertex: for kept blade 5, the reduced tip comes from full
            // vertex 21.
            reduced.vertices[j * REDUCED_VERTICES + v] = full.vertices[i * FULL_VERTICES + 1 + v];
            reduced.uvs[j * REDUCED_VERTICES + v] = full.uvs[i * FULL_VERTICES];
            reduced.colors[j * REDUCED_VERTICES + v] = full.colors[i * FULL_VERTICES];
        }
        reduced.bladeCells[j] = full.bladeCells[i];
    }
    reduced.normals.assign(m * REDUCED_VERTICES, Vec3::Up());
    reduced.triangles.resize(m * REDUCED_PATTERN.size());
    for (size_t j = 0; j < m; ++j)
        for (size_t k = 0; k < REDUCED_PATTERN.size(); ++k)
            reduced.triangles[j * REDUCED_PATTERN.size() + k] =
                static_cast<uint32_t>(j * REDUCED_VERTICES) + REDUCED_PATTERN[k];
    return data;
}

// The cell tests have to run here too, since they decide whether a cell takes two draws or seven.
void GrassMeshBuilder::SkipDraws(const BladeSizes& s, const GrassCells& cells, Random& random) {
    WalkGrid(s, cells, random, [](Vec3, float, float, float, float, float, float) {});
}

GrassMeshes GrassMeshBuilder::MakeMeshes(GrassMeshData data) {
    GrassMeshes out;
    for (size_t k = 0; k < out.meshes.size(); ++k) {
        GrassLodData& lod = data[k];
        auto mesh = std::make_shared<Mesh>();
        mesh->Name = "LOD" + std::to_string(k);
        mesh->SetVertices(std::move(lod.vertices));
        mesh->SetTriangles(std::move(lod.triangles), 0);
        mesh->SetUVs(std::move(lod.uvs));
        mesh->SetColors(std::move(lod.colors));
        mesh->SetNormals(std::move(lod.normals));
        out.meshes[k] = std::move(mesh);
        // Entry b is the cell of blade b, in the same order as the mesh's vertices and triangles.
        out.bladeCells[k] = std::move(lod.bladeCells);
    }
    return out;
}

}  // namespace mf
