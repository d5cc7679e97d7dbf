// The grass field's costs: the level manager's per-frame read of the standing-blade count (kept where
// blades change, compared with a plain scan over as many floats, the least a scan can cost), and
// building one field.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/core/Random.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Scene.h"
#include "game/core/LevelManager.h"
#include "game/field/FieldData.h"
#include "game/field/GrassGenerator.h"
#include "game/field/GrassGround.h"
#include "game/mowing/ShadowBlit.h"

namespace mf {
namespace {

constexpr int COUNT = FieldParams::BLADE_COUNT;

// A field a third mowed, in stripes, as the level manager sees it every frame.
std::vector<Rgba> MowedColors() {
    std::vector<Rgba> colors(COUNT, Rgba(0.2f, 0.7f, 0.1f, 1));
    for (int i = 0; i < COUNT; i += 3) colors[i].a = 0;
    return colors;
}

void BM_CountStandingBlades(benchmark::State& state) {
    FieldParams params;
    params.grassColors = MowedColors();
    params.BladesChanged();
    for (auto _ : state) {
        int standing = params.StandingCount();
        benchmark::DoNotOptimize(standing);
    }
    state.SetItemsProcessed(state.iterations() * COUNT);
}
BENCHMARK(BM_CountStandingBlades);

void BM_ScanPlainFloats(benchmark::State& state) {
    std::vector<float> alphas(COUNT, 1.0f);
    for (int i = 0; i < COUNT; i += 3) alphas[i] = 0;
    for (auto _ : state) {
        int standing = 0;
        for (float a : alphas) standing += a > 0.0f ? 1 : 0;
        benchmark::DoNotOptimize(standing);
    }
    state.SetItemsProcessed(state.iterations() * COUNT);
}
BENCHMARK(BM_ScanPlainFloats);

std::shared_ptr<Texture2D> Solid(Rgba c) {
    auto t = std::make_shared<Texture2D>(FieldParams::TEXTURE_SIZE, FieldParams::TEXTURE_SIZE);
    for (int y = 0; y < t->Height(); ++y)
        for (int x = 0; x < t->Width(); ++x) t->SetPixel(x, y, c);
    return t;
}

// One sector's Generate: the field model, materials, push map and both grass meshes (16,383 blades).
void BM_GenerateField(benchmark::State& state) {
    const std::vector<std::shared_ptr<Texture2D>> textures{Solid({1, 1, 1, 1}), Solid({1, 0, 0, 1})};
    const std::vector<Rgba> green(COUNT, Rgba(0, 1, 0, 1));
    const TypeInfo& type = TypeOf<GrassGenerator>();
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<Scene>();
        Random::Shared().Seed(7);
        SceneObject* level = scene->CreateObject("Level");
        level->AddComponent<LevelManager>()->ClearTexture = Solid({0.5f, 0.5f, 0.5f, 1});
        SceneObject* root = scene->CreateObject("Sector");
        SceneObject* ground = scene->CreateObject("Ground", root);
        ground->AddComponent<MeshFilter>()->mesh = Mesh::Quad();
        ground->AddComponent<MeshRenderer>()->SetSharedMaterial(std::make_shared<Material>());
        SceneObject* grass = scene->CreateObject("Grass", root);
        auto* generator = grass->AddComponent<GrassGenerator>();
        grass->AddComponent<GrassGround>();
        grass->AddComponent<ShadowBlit>();
        grass->AddComponent<MeshFilter>();
        grass->AddComponent<MeshRenderer>();
        scene->CreateObject("FieldCamera", grass)->AddComponent<Camera>();
        *static_cast<std::vector<std::shared_ptr<Texture2D>>*>(
            type.FindField("_grassTextures")->access(static_cast<Component*>(generator))) = textures;
        state.ResumeTiming();

        generator->Generate(&green);
        benchmark::DoNotOptimize(generator->LOD.Get());

        state.PauseTiming();
        scene.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_GenerateField)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mf
