// The grass field's costs: the level manager's per-frame read of the standing-blade count (kept where
// blades change, compared with a plain scan over as many floats, the least a scan can cost), building
// one field, and growing the ten fields of start-up.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/core/Random.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshDrawer.h"
#include "engine/scene/Scene.h"
#include "game/field/FieldData.h"
#include "game/field/GrassGenerator.h"
#include "game/field/GrassGround.h"
#include "game/field/GrassMeshWorkers.h"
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

std::shared_ptr<ImageTexture> Solid(Rgba c) {
    auto t = std::make_shared<ImageTexture>(FieldParams::TEXTURE_SIZE, FieldParams::TEXTURE_SIZE);
    for (int y = 0; y < t->Height(); ++y)
        for (int x = 0; x < t->Width(); ++x) t->SetPixel(x, y, c);
    return t;
}

// A sector as the templates lay one out, with the field textures it shares with its neighbours.
GrassGenerator* AddSector(Scene& scene, const std::vector<std::shared_ptr<ImageTexture>>& textures, float x) {
    SceneObject* root = scene.CreateObject("Sector");
    root->GetTransform().SetPosition({x, 0, 0});
    SceneObject* ground = scene.CreateObject("Ground", root);
    ground->AddComponent<MeshFilter>()->Geometry = Mesh::Quad();
    ground->AddComponent<MeshDrawer>()->SetSharedMaterial(std::make_shared<Material>());
    SceneObject* grass = scene.CreateObject("Grass", root);
    auto* generator = grass->AddComponent<GrassGenerator>();
    grass->AddComponent<GrassGround>();
    grass->AddComponent<ShadowBlit>();
    grass->AddComponent<MeshFilter>();
    grass->AddComponent<MeshDrawer>();
    scene.CreateObject("FieldCamera", grass)->AddComponent<Camera>();
    *static_cast<std::vector<std::shared_ptr<ImageTexture>>*>(
        TypeOf<GrassGenerator>().FindField("_grassTextures")->Access(static_cast<Component*>(generator))) = textures;
    return generator;
}

// One sector's Generate: the field model, materials, push map and both grass meshes (16,383 blades).
void BM_GenerateField(benchmark::State& state) {
    const std::vector<std::shared_ptr<ImageTexture>> textures{Solid({1, 1, 1, 1}), Solid({1, 0, 0, 1})};
    const std::vector<Rgba> green(COUNT, Rgba(0, 1, 0, 1));
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<Scene>();
        Random::Shared().Seed(7);
        const std::shared_ptr<ImageTexture> clear = Solid({0.5f, 0.5f, 0.5f, 1});
        GrassGenerator* generator = AddSector(*scene, textures, 0);
        state.ResumeTiming();

        generator->Generate(&green, 0, clear);
        benchmark::DoNotOptimize(generator->LOD.Get());

        state.PauseTiming();
        scene.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_GenerateField)->Unit(benchmark::kMillisecond);

// The level manager's start-up layout: ten sectors sharing four 256-pixel field textures grown one
// after another, their meshes on 0 (in place), 1, 2 or 3 worker threads, the textures read once.
// The argument is the worker count; -1 grows every field in place, each reading its own textures.
void BM_GrowTenFields(benchmark::State& state) {
    constexpr int FIELDS = 10;
    std::vector<std::shared_ptr<ImageTexture>> textures;
    for (Rgba c : {Rgba(1, 1, 1, 1), Rgba(1, 0, 0, 1), Rgba(0, 1, 0, 1), Rgba(0, 0, 1, 1)}) {
        auto t = std::make_shared<ImageTexture>(256, 256);
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) t->SetPixel(x, y, c);
        textures.push_back(t);
    }
    const std::vector<Rgba> green(COUNT, Rgba(0, 1, 0, 1));
    const int threads = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<Scene>();
        Random::Shared().Seed(7);
        const std::shared_ptr<ImageTexture> clear = Solid({0.5f, 0.5f, 0.5f, 1});
        std::vector<GrassGenerator*> generators;
        for (int i = 0; i < FIELDS; ++i) generators.push_back(AddSector(*scene, textures, 44.0f * i));
        state.ResumeTiming();

        if (threads < 0) {
            for (int i = 0; i < FIELDS; ++i) generators[i]->Generate(i % 3 == 2 ? nullptr : &green, i, clear);
        } else {
            GrassMeshWorkers workers(threads);
            FieldTextureSamples samples;
            for (int i = 0; i < FIELDS; ++i)
                generators[i]->Generate(i % 3 == 2 ? nullptr : &green, i, clear, &workers, &samples);
            workers.Finish();
        }
        benchmark::DoNotOptimize(generators.back()->LOD.Get());

        state.PauseTiming();
        scene.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_GrowTenFields)->Arg(-1)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace mf
