// The blade model: texture sampling, recolouring, the spatial queries of the mower and the
// bookkeeping of cut-off clumps.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>

#include "engine/scene/Scene.h"
#include "game/field/FieldData.h"
#include "tests/support/ExpectAssert.h"
#include "tests/support/game/SectorFixture.h"

namespace mf {
namespace {

using test::SIDE;
constexpr int COUNT = FieldParams::BLADE_COUNT;
constexpr float D = 0.3125f;

using test::SolidTexture;

// Every blade stands; the field's transform sits at `origin`.
struct Field {
    Scene scene;
    FieldData data;
    FieldParams& p = data.Params;

    explicit Field(Vec3 origin = {}) {
        SceneObject* grass = scene.CreateObject("Grass");
        grass->GetTransform().SetPosition(origin);
        p.SetGrassTransform(grass);
        p.grassColors.assign(COUNT, Rgba(0.2f, 0.6f, 0.1f, 1));
    }
    void Cut(int i) { p.grassColors[i].a = 0; }
};

TEST(FieldData, ShapeAlphaDecidesStandingBladesAndTheInteriorMask) {
    auto shape = SolidTexture(SIDE, Rgba(1, 1, 1, 1));
    shape->SetPixel(5, 0, Rgba(1, 1, 1, 0.5f));  // edge: stands, not interior
    shape->SetPixel(6, 0, Rgba(1, 1, 1, 0));     // no grass
    auto colour = SolidTexture(SIDE, Rgba(1, 0, 0, 1));
    FieldParams p;
    int count = -1;
    p.CacheTextures({shape, colour}, count);
    EXPECT_EQ(count, COUNT - 1);
    ASSERT_EQ(p.grassMask.size(), static_cast<size_t>(COUNT));
    ASSERT_EQ(p.grassColors.size(), static_cast<size_t>(COUNT));
    EXPECT_EQ(p.grassMask[4], 1.0f);
    EXPECT_EQ(p.grassMask[5], 0.0f);
    EXPECT_EQ(p.grassMask[6], 0.0f);

    p.ResetFieldFrom(0, count);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(p.grassColors[4], Rgba(1, 0, 0, 1));
    EXPECT_EQ(p.grassColors[5], Rgba(1, 0, 0, 1));  // alpha 0.5 is stored as a standing blade
    EXPECT_EQ(p.grassColors[6], Rgba(1, 0, 0, 0));  // the colour texture's alpha is not used
}

TEST(FieldData, SamplesEveryStepthPixelOfEveryStepthRow) {
    for (int width : {128, 256}) {
        const int step = width / SIDE;
        auto shape = std::make_shared<ImageTexture>(width, width);
        for (int y = 0; y < width; ++y)
            for (int x = 0; x < width; ++x)
                shape->SetPixel(x, y, Rgba(static_cast<float>(x % 256) / 255, static_cast<float>(y % 256) / 255, 0, 1));
        FieldParams p;
        int count = 0;
        p.CacheTextures({shape, shape}, count);
        p.ResetFieldFrom(0, count);
        for (int j : {0, 1, 129, 5000, COUNT - 1}) {
            const int r = j / SIDE, c = j % SIDE;
            EXPECT_NEAR(p.grassColors[j].r, static_cast<float>(c * step) / 255, 1e-6f) << width << " blade " << j;
            EXPECT_NEAR(p.grassColors[j].g, static_cast<float>(r * step) / 255, 1e-6f) << width << " blade " << j;
        }
    }
}

// Fields laid out together read each field texture once: the second field gets what the first
// read, alpha from its own shape included, and equal to reading the textures itself.
TEST(FieldData, FieldsSharingTexturesReadEachOnce) {
    auto shape = SolidTexture(SIDE, Rgba(1, 1, 1, 1));
    shape->SetPixel(5, 0, Rgba(1, 1, 1, 0.5f));
    shape->SetPixel(6, 0, Rgba(1, 1, 1, 0));
    auto colour = SolidTexture(2 * SIDE, Rgba(0.2f, 0.4f, 0.6f, 0.3f));
    auto other = SolidTexture(SIDE, Rgba(1, 1, 1, 0));  // another shape: samples of its own
    FieldTextureSamples shared;
    FieldParams first, alone, second, otherShape;
    int n1 = 0, nAlone = 0, n2 = 0, nOther = 0;
    first.CacheTextures({shape, colour}, n1, &shared);
    alone.CacheTextures({shape, colour}, nAlone);
    // Changed after the first field read it: a field sharing the samples still sees the old colour.
    colour->SetPixel(0, 0, Rgba(0, 0, 0, 1));
    second.CacheTextures({shape, colour}, n2, &shared);
    otherShape.CacheTextures({other, colour}, nOther, &shared);

    EXPECT_EQ(n2, nAlone);
    EXPECT_EQ(second.grassMask, alone.grassMask);
    int k = 0;
    alone.ResetFieldFrom(0, k);
    second.ResetFieldFrom(0, k);
    EXPECT_EQ(second.grassColors, alone.grassColors);
    EXPECT_GT(second.grassColors[0].r, 0.1f);  // not read again after the change
    EXPECT_EQ(second.grassColors[6].a, 0.0f);  // the shape's alpha, not the colour texture's

    EXPECT_EQ(nOther, 0);
    otherShape.ResetFieldFrom(0, k);
    EXPECT_EQ(otherShape.grassColors[4].a, 0.0f);  // its own shape's alpha
    EXPECT_EQ(otherShape.grassColors[0].r, 0.0f);  // read after the change
}

TEST(FieldData, LevelTextureIndexCyclesThroughTheColourTexturesOnly) {
    FieldParams p;
    int count = 0;
    p.CacheTextures({SolidTexture(SIDE, Rgba(0, 0, 0, 1)), SolidTexture(SIDE, Rgba(1, 0, 0, 1)),
                     SolidTexture(SIDE, Rgba(0, 0, 1, 1))},
                    count);
    const int expected[] = {1, 2, 1, 2, 1};
    for (int t = 0; t < 5; ++t) {
        int k = -1;
        p.ResetFieldFrom(t, k);
        EXPECT_EQ(k, expected[t]) << "level texture index " << t;
        EXPECT_EQ(p.grassColors[77], k == 1 ? Rgba(1, 0, 0, 1) : Rgba(0, 0, 1, 1));
    }
}

TEST(FieldData, FlatColoursKeepTheShapeAndTheArraysKeepTheirIdentity) {
    auto shape = SolidTexture(SIDE, Rgba(1, 1, 1, 1));
    shape->SetPixel(3, 2, Rgba(0, 0, 0, 0));
    FieldParams p;
    int count = 0;
    p.CacheTextures({shape, shape}, count);
    const Rgba* colours = p.grassColors.data();
    p.ResetField(std::vector<Rgba>(COUNT, Rgba(0.3f, 0.4f, 0.5f, 0.9f)));
    EXPECT_EQ(p.grassColors[0], Rgba(0.3f, 0.4f, 0.5f, 1));
    EXPECT_EQ(p.grassColors[2 * SIDE + 3], Rgba(0.3f, 0.4f, 0.5f, 0));
    p.ResetFieldFrom(0, count);
    EXPECT_EQ(p.grassColors.data(), colours);
}

TEST(FieldData, PositionsAreGridPointsPlusTheFieldOrigin) {
    Field f({10, 2, 5});
    f.p.grassPositions.assign(COUNT, Vec3{});
    f.p.grassPositions[130] = {2 * D, 0, 1 * D};
    EXPECT_EQ(f.p.GetPosition(130), (Vec3{10 + 2 * D, 2, 5 + D}));
    EXPECT_FLOAT_EQ(f.p.GrassDensity(), D);
    EXPECT_ASSERTION(f.p.GetPosition(COUNT));
    EXPECT_ASSERTION(f.p.CutBlade(-1));
}

TEST(FieldData, IndicesBetweenCornersOfAWorldBox) {
    const Vec3 o{10, 0, 5};
    std::vector<int> all(COUNT);
    std::iota(all.begin(), all.end(), 0);
    struct Case {
        const char* name;
        Vec3 p1, p2;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"near corner", o - Vec3{1, 0, 1}, o + Vec3{0.4f, 0, 0.4f}, {0, 1, 128, 129}},
        {"y is ignored", o + Vec3{0, -50, 0}, o + Vec3{0.4f, 50, 0.1f}, {0, 1}},
        {"beyond the far edge", o + Vec3{41, 0, 41}, o + Vec3{45, 0, 45}, {}},
        {"corners swapped", o + Vec3{0.4f, 0, 0.4f}, o - Vec3{1, 0, 1}, {}},
        {"whole field", o - Vec3{5, 0, 5}, o + Vec3{45, 0, 45}, all},
    };
    Field f(o);
    for (const Case& c : cases) {
        const std::vector<int>& got = f.p.GetIndicesBetwen(c.p1, c.p2);
        EXPECT_EQ(got, c.expected) << c.name;
    }
    f.Cut(0);  // the query does not look at the blades' state
    EXPECT_EQ(f.p.GetIndicesBetwen(o - Vec3{1, 0, 1}, o + Vec3{0.1f, 0, 0.1f}), std::vector<int>{0});
}

// Whatever the point (a NaN from a broken marker, infinities, values beyond an int), the answers stay
// inside the field's arrays.
TEST(FieldData, QueriesStayInsideTheFieldForAnyPoint) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Vec3 o{10, 0, 5};
    Field f(o);
    const float values[] = {nan, inf, -inf, 3.4e38f, -3.4e38f, 1e10f, -1e10f, 0, 20};
    for (float x : values)
        for (float z : values) {
            SCOPED_TRACE(::testing::Message() << "x " << x << ", z " << z);
            bool inside = true;
            for (int index : f.p.GetIndicesClosestTo(o + Vec3{x, 0, z}, inside)) {
                EXPECT_GE(index, 0);
                EXPECT_LT(index, COUNT);
            }
            if (std::isnan(x) || std::isnan(z)) {
                EXPECT_FALSE(inside);
            }
            for (int index : f.p.GetIndicesBetwen(o + Vec3{x, 0, z}, o + Vec3{20, 0, 20})) {
                ASSERT_GE(index, 0);
                ASSERT_LT(index, COUNT);
            }
            for (int index : f.p.GetIndicesBetwen(o, o + Vec3{x, 0, z})) {
                ASSERT_GE(index, 0);
                ASSERT_LT(index, COUNT);
            }
        }
    // a box reaching far beyond the field on every side still covers all of it
    EXPECT_EQ(f.p.GetIndicesBetwen(o - Vec3{1e10f, 0, 1e10f}, o + Vec3{3.4e38f, 0, 3.4e38f}).size(), size_t(COUNT));
    EXPECT_EQ(f.p.GetIndicesBetwen(o - Vec3{inf, 0, inf}, o + Vec3{inf, 0, inf}).size(), size_t(COUNT));
    EXPECT_TRUE(f.p.GetIndicesBetwen(o + Vec3{nan, 0, nan}, o + Vec3{nan, 0, nan}).empty());
}

TEST(FieldData, IndicesClosestToAPoint) {
    const Vec3 o{10, 0, 5};
    struct Case {
        const char* name;
        Vec3 point;
        std::array<int, 4> expected;
        bool inside;
    };
    const Case cases[] = {
        {"half way along a row", o + Vec3{D * 5.5f, 0, D * 2}, {261, 262, 261, 262}, true},
        {"inside a cell", o + Vec3{D * 1.5f, 0, D * 0.5f}, {1, 2, 129, 130}, true},
        {"before the near edge", o + Vec3{D * 5.5f, 0, -10}, {5, 6, 133, 134}, false},
        {"beyond the far corner",
         o + Vec3{100, 0, 100},
         {126 + 126 * SIDE, 127 + 126 * SIDE, 126 + 127 * SIDE, COUNT - 1},
         false},
    };
    Field f(o);
    for (const Case& c : cases) {
        bool inside = !c.inside;
        EXPECT_EQ(f.p.GetIndicesClosestTo(c.point, inside), c.expected) << c.name;
        EXPECT_EQ(inside, c.inside) << c.name;
    }
}

TEST(FieldData, PotentialScrapsAreStandingNeighboursInDiscoveryOrder) {
    struct Case {
        const char* name;
        int index;
        std::vector<int> expected;  // left, right, down, up, when they exist
    };
    const Case cases[] = {
        {"middle", 5 * SIDE + 5, {5 * SIDE + 4, 5 * SIDE + 6, 4 * SIDE + 5, 6 * SIDE + 5}},
        {"column 0", 5 * SIDE, {5 * SIDE + 1, 4 * SIDE, 6 * SIDE}},
        {"column 127", 5 * SIDE + 127, {5 * SIDE + 126, 4 * SIDE + 127, 6 * SIDE + 127}},
        {"row 0", 3, {2, 4, SIDE + 3}},
        {"row 127", 127 * SIDE + 3, {127 * SIDE + 2, 127 * SIDE + 4, 126 * SIDE + 3}},
    };
    for (const Case& c : cases) {
        Field f;
        f.Cut(c.index);
        f.p.MarkAsPotentialScraps(c.index);
        EXPECT_EQ(f.p.potentialScrapsList, c.expected) << c.name;
    }

    Field f;
    const int a = 10 * SIDE + 10, b = a + 1;
    f.Cut(a);
    f.p.MarkAsPotentialScraps(a);
    f.Cut(b);
    f.p.MarkAsPotentialScraps(b);  // b leaves the list, its neighbours join once
    EXPECT_EQ(f.p.potentialScrapsList, (std::vector<int>{a - 1, a - SIDE, a + SIDE, b + 1, b - SIDE, b + SIDE}));
}

TEST(FieldData, ScrapsAreSmallIsolatedClumpsFoundDepthFirst) {
    Field f;
    for (int i = 0; i < COUNT; ++i) f.Cut(i);
    // A clump of three: 1001 with its left neighbour 1000 and 1000's upper neighbour 1128.
    for (int i : {1000, 1001, 1128}) f.p.grassColors[i].a = 1;
    // A clump of 500 in rows 60..63.
    for (int i = 60 * SIDE; i < 60 * SIDE + 500; ++i) f.p.grassColors[i].a = 1;
    f.p.potentialScrapsList = {1128, 7, 60 * SIDE + 3, 1001, 60 * SIDE + 10};

    int limit = 10;
    EXPECT_EQ(f.p.GetScrapsIndices(1001, limit), (std::vector<int>{1001, 1000, 1128}));
    EXPECT_EQ(limit, 10);
    EXPECT_EQ(f.p.potentialScrapsList, (std::vector<int>{7, 60 * SIDE + 3, 60 * SIDE + 10}));

    EXPECT_TRUE(f.p.GetScrapsIndices(60 * SIDE + 5, limit).empty());
    // The fill stopped at ten blades (60N+5 down to 60N, then along row 61) before reaching 60N+10.
    EXPECT_EQ(f.p.potentialScrapsList, (std::vector<int>{7, 60 * SIDE + 10}));

    // The starting blade counts whether or not it still stands.
    EXPECT_EQ(f.p.GetScrapsIndices(7, limit), std::vector<int>{7});
    int three = 3;
    EXPECT_TRUE(f.p.GetScrapsIndices(1001, three).empty());  // a clump of exactly the limit is kept
}

}  // namespace
}  // namespace mf
