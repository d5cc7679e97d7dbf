// The grass meshes draw only standing blades: after cuts, a regrowth and a clear, the drawn part of
// each mesh's index list holds exactly the blades whose cells stand, each once.
#include "game/field/StandingBladesMesh.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "tests/support/FixedStep.h"
#include "tests/support/game/SectorFixture.h"

namespace mf::test {
namespace {

constexpr int VERTICES_PER_BLADE[2] = {4, 3};
constexpr int INDICES_PER_BLADE[2] = {6, 3};

// The blade's cell, from its base point as the grass shader finds its texel.
int CellOf(const Mesh& m, int blade, int k) {
    const Vec2 uv = m.UVs()[static_cast<size_t>(blade * VERTICES_PER_BLADE[k])];
    auto nearest = [](float v) { return std::clamp(static_cast<int>(std::floor(v * SIDE + 0.5f)), 0, SIDE - 1); };
    return nearest(uv.y) * SIDE + nearest(uv.x);
}

// Checks mesh k of the sector: the drawn blades are the standing ones, and the whole list still
// holds every blade exactly once.
void ExpectDrawsStandingBlades(Sector& s, int k, const char* when) {
    SCOPED_TRACE(testing::Message() << when << ", mesh " << k);
    const Mesh& m = s.Lod(k);
    const std::vector<Rgba>& cells = s.generator->Field->Params.grassColors;
    const int blades = static_cast<int>(m.Vertices().size()) / VERTICES_PER_BLADE[k];
    std::set<int> expected, drawn, all;
    for (int b = 0; b < blades; ++b)
        if (cells[static_cast<size_t>(CellOf(m, b, k))].a > 0) expected.insert(b);
    const std::vector<uint32_t>& indices = m.Triangles(0);
    ASSERT_EQ(m.DrawnIndexCount() % INDICES_PER_BLADE[k], 0u);
    for (size_t i = 0; i < indices.size(); i += static_cast<size_t>(INDICES_PER_BLADE[k])) {
        const int blade = static_cast<int>(indices[i]) / VERTICES_PER_BLADE[k];
        EXPECT_TRUE(all.insert(blade).second) << "blade " << blade << " twice";
        if (i < m.DrawnIndexCount()) drawn.insert(blade);
    }
    EXPECT_EQ(static_cast<int>(all.size()), blades);
    EXPECT_EQ(drawn, expected);
}

TEST(StandingBladesMesh, DrawsExactlyTheStandingBladesThroughCutsRegrowthAndClear) {
    Sector s;
    s.generator->Generate(nullptr, s.level->GetTextureIndex(), s.level->ClearTexture);
    FieldParams& p = s.generator->Field->Params;
    s.scene.Frame().Run(STEP_DT);
    for (int k = 0; k < 2; ++k) ExpectDrawsStandingBlades(s, k, "fresh");

    for (int r = 40; r < 52; ++r)
        for (int c = 10; c < 60; ++c) p.CutBlade(r * SIDE + c);
    for (int i = 0; i < SIDE * SIDE; i += 37) p.CutBlade(i);
    s.scene.Frame().Run(STEP_DT);
    for (int k = 0; k < 2; ++k) ExpectDrawsStandingBlades(s, k, "after cuts");
    EXPECT_LT(s.Lod(0).DrawnIndexCount(), s.Lod(0).Triangles(0).size());

    p.ResetField(std::vector<Rgba>(FieldParams::BLADE_COUNT, Rgba{0, 1, 0, 1}));
    s.scene.Frame().Run(STEP_DT);
    for (int k = 0; k < 2; ++k) ExpectDrawsStandingBlades(s, k, "regrown");

    for (Rgba& c : p.grassColors) c.a = 0;
    p.BladesChanged();
    s.scene.Frame().Run(STEP_DT);
    for (int k = 0; k < 2; ++k) {
        ExpectDrawsStandingBlades(s, k, "cleared");
        EXPECT_EQ(s.Lod(k).DrawnIndexCount(), 0u);
    }
}

TEST(StandingBladesMesh, AShapeWithHolesDrawsNoBladeOverAnEmptyCell) {
    SectorOptions options;
    options.shape = SolidTexture(128, {1, 1, 1, 1});
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 128; ++x) options.shape->SetPixel(x, y, {1, 1, 1, 0});
    Sector s(options);
    s.generator->Generate(nullptr, s.level->GetTextureIndex(), s.level->ClearTexture);
    s.scene.Frame().Run(STEP_DT);
    for (int k = 0; k < 2; ++k) ExpectDrawsStandingBlades(s, k, "half a field");
}

}  // namespace
}  // namespace mf::test
