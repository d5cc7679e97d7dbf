// The mower's pass: a 3 x 3-unit cutter over a fully grown field (every candidate is ray-cast and
// cut), and the same cutter over grass it has already cut (candidates only, no ray casts). And the
// shadow pass's refresh after a frame: with no blade changed, with one cutter's worth changed, and the
// whole field (what every frame cost before the pass learned which rows changed).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/Scene.h"
#include "game/field/FieldData.h"
#include "game/field/GrassGenerator.h"
#include "game/level/LevelManager.h"
#include "game/mowing/GrassMower.h"
#include "game/mowing/ShadowBlit.h"

namespace mf {
namespace {

// A current field of standing blades and a 3 x 3 x 1 box cutter over its middle.
struct MowingScene {
    Scene scene;
    std::shared_ptr<FieldData> field = std::make_shared<FieldData>();
    GrassMower* mower = nullptr;
    std::vector<int> underCutter;

    MowingScene() {
        scene.Systems().Get<PhysicsWorld>();
        SceneObject* grass = scene.CreateObject("Grass");
        auto* generator = grass->AddComponent<GrassGenerator>();
        generator->Field = field;
        FieldParams& p = field->Params;
        p.SetGrassTransform(grass);
        const int n = FieldParams::TEXTURE_SIZE;
        p.CacheTextures({std::make_shared<ImageTexture>(n, n), std::make_shared<ImageTexture>(n, n)},
                        field->InitialGrassCount);
        p.ResetField(std::vector<Rgba>(FieldParams::BLADE_COUNT, Rgba{0.2f, 0.6f, 0.3f, 1}));
        const float d = p.GrassDensity();
        p.grassPositions.resize(FieldParams::BLADE_COUNT);
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n; ++c) p.grassPositions[static_cast<size_t>(r * n + c)] = {d * c, 0, d * r};
        LevelManager::Instance()->AddField(generator);

        SceneObject* cutter = scene.CreateObject("Cutter");
        cutter->SetLayer(GrassMower::CUTTING_LAYER);
        cutter->GetTransform().SetPosition({20.1f, 0.5f, 20.1f});
        auto* box = cutter->AddComponent<BoxCollider>();
        box->SetSize({3, 1, 3});
        mower = cutter->AddComponent<GrassMower>();
        scene.Frame().Run(0.02f);  // starts everything; the first pass cuts the patch
        const Box3 b = box->Bounds();
        underCutter = p.GetIndicesBetwen(b.Min(), b.Max());
    }

    void Regrow() {
        for (int i : underCutter) field->Params.grassColors[static_cast<size_t>(i)].a = 1;
        field->Params.potentialScrapsList.clear();
    }
};

// Regrowing the ~100 blades under the cutter is part of each iteration; it is a few hundred
// nanoseconds against the ray casts.
void BM_MowerPassOverStandingGrass(benchmark::State& state) {
    MowingScene s;
    for (auto _ : state) {
        s.Regrow();
        s.mower->OnAfterUpdate();
    }
    state.counters["blades_per_pass"] = static_cast<double>(s.underCutter.size());
}
BENCHMARK(BM_MowerPassOverStandingGrass);

void BM_MowerPassOverCutGrass(benchmark::State& state) {
    MowingScene s;
    for (auto _ : state) s.mower->OnAfterUpdate();
    state.counters["blades_per_pass"] = static_cast<double>(s.underCutter.size());
}
BENCHMARK(BM_MowerPassOverCutGrass);

enum ShadowChange { NO_CHANGE, ONE_CUTTER, WHOLE_FIELD };

void BM_ShadowRefresh(benchmark::State& state) {
    MowingScene s;
    auto* blit = s.mower->GetScene().CreateObject("Shadow")->AddComponent<ShadowBlit>();
    blit->Setup(s.field);
    blit->SetEnabled(true);
    FieldParams& p = s.field->Params;
    const auto change = static_cast<ShadowChange>(state.range(0));
    for (auto _ : state) {
        switch (change) {
            case NO_CHANGE: blit->OnAfterUpdate(); break;
            case ONE_CUTTER:
                s.Regrow();
                for (int i : s.underCutter) p.CutBlade(i);
                blit->OnAfterUpdate();
                break;
            case WHOLE_FIELD: blit->Reset(); break;
        }
    }
    state.SetLabel(change == NO_CHANGE ? "no change" : change == ONE_CUTTER ? "one cutter" : "whole field");
}
BENCHMARK(BM_ShadowRefresh)->Arg(NO_CHANGE)->Arg(ONE_CUTTER)->Arg(WHOLE_FIELD);

}  // namespace
}  // namespace mf
