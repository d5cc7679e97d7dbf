// Grass generation: the field model, the per-field materials and push map, and the two grass meshes.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "game/field/GrassMeshWorkers.h"
#include "tests/support/game/BladeFingerprint.h"
#include "tests/support/game/SectorFixture.h"

namespace mf::test {
namespace {

constexpr float D = 0.3125f;

// The base point of blade b of a mesh, from its UV (every vertex of a blade carries B / 40).
Vec3 BaseOf(const Mesh& m, size_t vertex) {
    Vec2 uv = m.UVs()[vertex];
    return {uv.x * 40, 0, uv.y * 40};
}

TEST(GrassGenerator, OpaqueShapeGrowsABladeInEveryCellButTheLast) {
    Sector s;
    s.generator->Generate(nullptr, s.level->GetTextureIndex(), s.level->ClearTexture);
    const Mesh& full = s.Lod(0);
    EXPECT_EQ(full.Name, "LOD0");
    EXPECT_EQ(s.Lod(1).Name, "LOD1");
    EXPECT_EQ(full.Vertices().size(), 65532u);
    EXPECT_EQ(full.Triangles(0).size(), 98298u);
    EXPECT_EQ(full.UVs().size(), 65532u);
    EXPECT_EQ(full.Colors().size(), 65532u);
    EXPECT_EQ(full.Normals().size(), 65532u);
    EXPECT_EQ(s.Lod(1).Triangles(0).size(), s.Lod(1).Vertices().size());
    // Blades run in grid order; the last one belongs to row 127, column 126.
    Vec3 last = BaseOf(full, 65531);
    EXPECT_NEAR(last.x, 126 * D, 0.11f);
    EXPECT_NEAR(last.z, 127 * D, 0.11f);
    // The reduced mesh is shown until the level manager asks for the full one.
    EXPECT_EQ(s.Shown(), &s.Lod(1));
    s.generator->LOD->SetLevel(0);
    EXPECT_EQ(s.Shown(), &full);
}

TEST(GrassGenerator, BuildsTheFieldModelWithItsOwnMaterialsAndPushMap) {
    Sector s({}, {80, 0, 0});
    s.generator->Generate(nullptr, s.level->GetTextureIndex(), s.level->ClearTexture);
    FieldData& f = *s.generator->Field;
    EXPECT_EQ(f.name, "Sector");
    EXPECT_EQ(f.GrassLeft, 1.0f);
    EXPECT_EQ(f.InitialGrassCount, 16384);
    EXPECT_TRUE(f.Params.potentialScrapsList.empty());
    EXPECT_EQ(f.Params.grassPositions[3 * SIDE + 2], (Vec3{2 * D, 0, 3 * D}));
    EXPECT_EQ(f.Params.GetPosition(3 * SIDE + 2), (Vec3{80 + 2 * D, 0, 3 * D}));

    ASSERT_NE(f.Params.grassMaterial, nullptr);
    EXPECT_NE(f.Params.grassMaterial, s.grassMaterial);
    EXPECT_NE(f.Params.shadowMaterial, s.shadowMaterial);
    EXPECT_EQ(s.grass->FindComponent<MeshDrawer>()->SharedMaterial(), f.Params.grassMaterial);

    Camera* cam = s.generator->FieldCamera.Get();
    ASSERT_EQ(cam, s.camera->FindComponent<Camera>());  // found although inactive
    EXPECT_EQ(cam->CullingMask, 8192);
    EXPECT_EQ(cam->ClearMode, CameraClear::Nothing);
    s.camera->SetActive(true);  // the creation hook must not bring clearing back
    EXPECT_EQ(cam->ClearMode, CameraClear::Nothing);
    RenderTexture* push = s.generator->PushMap();
    ASSERT_NE(push, nullptr);
    EXPECT_EQ(push->Name, "Sector_PushMap");
    EXPECT_EQ(push->Width(), 128);
    EXPECT_EQ(push->Height(), 128);
    EXPECT_FALSE(push->HasDepth());
    EXPECT_EQ(f.Params.grassMaterial->GetTexture("_PushMap"), push);
    EXPECT_TRUE(Uniform(*push, s.level->ClearTexture->GetPixel(0, 0)));

    EXPECT_EQ(s.generator->GrassAndShadowUpdate.Get(), s.grass->FindComponent<ShadowBlit>());
    EXPECT_FALSE(s.generator->GrassAndShadowUpdate->Enabled());
}

TEST(GrassGenerator, ColoursTheFieldAndItsGroundFromTextureOrFlatColours) {
    {
        Sector s;
        s.generator->Generate(nullptr, s.level->GetTextureIndex(),
                              s.level->ClearTexture);  // level texture index 0: the first colour texture
        EXPECT_EQ(s.Params().grassColors[500], Rgba(1, 0, 0, 1));
        EXPECT_EQ(s.GroundMaterial().GetColor("_GrassColor"), Rgba(0, 0, 0, 0));
        auto& textures = FieldOf<std::vector<std::shared_ptr<ImageTexture>>>(*s.generator, "_grassTextures");
        EXPECT_EQ(s.GroundMaterial().GetTexture("_MainTex"), textures[1].get());
    }
    {
        Sector s;
        std::vector<Rgba> green(16384, Rgba(0, 1, 0, 1));
        s.generator->Generate(&green, s.level->GetTextureIndex(), s.level->ClearTexture);
        EXPECT_EQ(s.Params().grassColors[500], Rgba(0, 1, 0, 1));
        EXPECT_EQ(s.GroundMaterial().GetColor("_GrassColor"), Rgba(0, 1, 0, 1));
        EXPECT_EQ(s.GroundMaterial().GetTexture("_MainTex"), nullptr);
        // The ground spans the field exactly: one copy of the texture.
        EXPECT_EQ(s.GroundMaterial().GetTextureScale("_MainTex"), (Vec2{1, 1}));
        EXPECT_EQ(s.GroundMaterial().GetTextureOffset("_MainTex"), (Vec2{0, 0}));
    }
}

TEST(GrassGenerator, ZeroRandomnessBladeGeometry) {
    SectorOptions o;
    o.noRandomness = true;
    Sector s(o);
    s.generator->Generate(nullptr, s.level->GetTextureIndex(), s.level->ClearTexture);
    const Mesh& m = s.Lod(0);
    const size_t b = (3 * SIDE + 2) * 4;  // column 2, row 3: every earlier cell has a blade
    const Vec3 base{0.625f, 0, 0.9375f};
    const float w = 0.1f, h = 5.0f;
    EXPECT_EQ(m.Vertices()[b], base - Vec3(w, 0, 0));
    EXPECT_EQ(m.Vertices()[b + 1], (Vec3{0.875f, h, 1.1875f}));
    EXPECT_EQ(m.Vertices()[b + 2], base + Vec3(w, 0, 0));
    EXPECT_EQ(m.Vertices()[b + 3], base + Vec3(-w, 0, 2 * w));
    for (size_t v = b; v < b + 4; ++v) {
        EXPECT_EQ(m.UVs()[v], (Vec2{0.015625f, 0.0234375f}));
        EXPECT_EQ(m.Colors()[v], Rgba(1, 1, 1, 1));
        EXPECT_EQ(m.Normals()[v], Vec3::Up());
    }
    const uint32_t first = static_cast<uint32_t>(b);
    const std::vector<uint32_t> expected{first, first + 1, first + 2, first, first + 3, first + 1};
    const std::vector<uint32_t> got(m.Triangles(0).begin() + (3 * SIDE + 2) * 6,
                                    m.Triangles(0).begin() + (3 * SIDE + 2) * 6 + 6);
    EXPECT_EQ(got, expected);
}

TEST(GrassGenerator, EdgeBladesAreTransparentAndEmptyNeighbourhoodsGetNone) {
    // One opaque texel at column 10, row 10; everything else is bare.
    SectorOptions o;
    o.shape = SolidTexture(128, {1, 1, 1, 0});
    o.shape->SetPixel(10, 10, {1, 1, 1, 1});
    o.colourTextures = {{1, 1, 1, 1}};
    Sector s(o);
    s.generator->Generate(nullptr, s.level->GetTextureIndex(), s.level->ClearTexture);
    const Mesh& m = s.Lod(0);
    const size_t blades = m.Vertices().size() / 4;
    ASSERT_GE(blades, 2u);
    EXPECT_LE(blades, 9u);
    bool neighbourGotOne = false;
    for (size_t k = 0; k < blades; ++k) {
        const Vec3 b = BaseOf(m, k * 4);
        bool inside = false;
        const std::array<int, 4> cells = s.Params().GetIndicesClosestTo(b, inside);
        EXPECT_NE(std::find(cells.begin(), cells.end(), 10 * SIDE + 10), cells.end()) << "blade " << k;
        EXPECT_EQ(m.Colors()[k * 4].a, 0.0f) << "blade " << k;
        if (std::fabs(b.x - 10 * D) > D / 2 || std::fabs(b.z - 10 * D) > D / 2) neighbourGotOne = true;
    }
    EXPECT_TRUE(neighbourGotOne);  // a cell outside the shape whose base strays into the grass
    EXPECT_EQ(s.generator->Field->InitialGrassCount, 1);
}

TEST(GrassGenerator, ReducedMeshKeepsTheFarCornerAndThinsBandsFurtherAway) {
    SectorOptions o;
    o.noRandomness = true;
    Sector s(o);
    s.generator->Generate(nullptr, s.level->GetTextureIndex(), s.level->ClearTexture);
    const Mesh& full = s.Lod(0);
    const Mesh& reduced = s.Lod(1);
    std::set<std::pair<int, int>> kept;
    for (size_t v = 0; v < reduced.Vertices().size(); v += 3) {
        const Vec3 b = BaseOf(reduced, v);
        kept.insert({static_cast<int>(std::lround(b.x / D)), static_cast<int>(std::lround(b.z / D))});
        // Vertices of the reduced blade: tip, right, back.
        EXPECT_EQ(reduced.Vertices()[v].y, 5.0f);
        EXPECT_EQ(reduced.Vertices()[v + 2], Vec3(b.x - 0.1f, 0, b.z + 0.2f));
    }
    size_t expected = 0;
    for (size_t v = 0; v < full.Vertices().size(); v += 4) {
        const Vec3 b = BaseOf(full, v);
        const float dist = Distance({40, 0, 40}, b);
        const float q = dist / 40;
        const bool keep = dist <= 18 || std::fabs(std::sin(std::pow(6.0f, q) * q * PI)) >= 0.9f;
        expected += keep;
        const std::pair<int, int> cell{static_cast<int>(std::lround(b.x / D)), static_cast<int>(std::lround(b.z / D))};
        if (dist <= 18) {
            EXPECT_TRUE(kept.count(cell)) << cell.first << "," << cell.second;
        }
    }
    EXPECT_EQ(kept.size(), expected);
    EXPECT_LT(expected, 16383u);
    // Column 70, row 52 lies about 30 from the corner, where the sine is about 0.46: dropped.
    EXPECT_FALSE(kept.count({70, 52}));
    EXPECT_TRUE(kept.count({127, 126}));
}

// A shape with a hole, a half-transparent ring (grass without the mask) and bare corners, at a field
// origin off the grid, coloured from a texture; and an opaque one at the world origin with flat
// colours.
std::shared_ptr<ImageTexture> RingShape() {
    auto t = std::make_shared<ImageTexture>(256, 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            const float r = std::hypot(x - 128.0f, y - 120.0f);
            const float a = r < 20 ? 0.0f : r < 90 ? 1.0f : r < 110 ? 0.5f : 0.0f;
            t->SetPixel(x, y, {0.3f, 0.6f, 0.2f, a});
        }
    return t;
}

// The blades and the random draws a seed gives were taken from a build known to be right; any change
// to what a field grows, or to how many numbers it takes from the shared generator, shows here.
TEST(GrassGenerator, ASeedGrowsTheSameBladesAsItAlwaysHas) {
    struct Case {
        const char* name;
        bool ring;
        Vec3 at;
        bool flatColours;
        size_t fullBlades;
        uint64_t blades;
        int nextDraw;
    };
    const Case cases[] = {
        {"opaque, flat colours", false, {0, 0, 0}, true, 16383, 8486584916569949097u, 1012089978},
        {"ring, colour texture", true, {83.7f, 0, -12.1f}, false, 9421, 12181636210670385709u, 608045330},
    };
    // Grown in place, and on worker threads (with none, one and three) where the shared generator
    // must be past the field's draws before the meshes arrive.
    for (const Case& c : cases)
        for (int threads : {-1, 0, 1, 3}) {
            const std::string name = std::string(c.name) + ", threads " + std::to_string(threads);
            SectorOptions o;
            if (c.ring) o.shape = RingShape();
            Sector s(o, c.at);
            Random::Shared().Seed(7);
            const std::vector<Rgba> green(16384, Rgba(0, 1, 0, 1));
            const std::vector<Rgba>* colours = c.flatColours ? &green : nullptr;
            int next = 0;
            if (threads < 0) {
                s.generator->Generate(colours, s.level->GetTextureIndex(), s.level->ClearTexture);
                next = Random::Shared().Range(0, 1 << 30);
            } else {
                GrassMeshWorkers workers(threads);
                s.generator->Generate(colours, s.level->GetTextureIndex(), s.level->ClearTexture, &workers);
                next = Random::Shared().Range(0, 1 << 30);
                s.generator->LOD->SetLevel(0);  // asked for before the meshes are there
                EXPECT_EQ(s.Shown(), nullptr) << name;
                workers.Finish();
                EXPECT_EQ(s.Shown(), &s.Lod(0)) << name;
            }
            EXPECT_EQ(s.Lod(0).Vertices().size(), c.fullBlades * 4) << name;
            BladeFingerprint f;
            f.Add(*s.generator);
            EXPECT_EQ(f.Value(), c.blades) << name;
            EXPECT_EQ(next, c.nextDraw) << name;
        }
}

}  // namespace
}  // namespace mf::test
