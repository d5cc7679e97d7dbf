// The GL renderer on whatever GL the machine offers (Mesa's software GL when there is no GPU; SDL's
// offscreen driver when there is no display): one frame of a grass field seen by a 1280 x 720
// camera with all, half or none of its blades standing (the field's meshes draw only standing
// blades), its far blades with one face as the shipped grass material has them or every blade with
// two, a screen full of props in the per-pixel and the per-vertex lit shader, and the shadow
// refresh's copy with two blur passes. Each iteration waits for the GPU.
#include <benchmark/benchmark.h>

#include <epoxy/gl.h>

#include <cstdlib>

#include "engine/data/AssetStore.h"
#include "engine/platform/Window.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/Light.h"
#include "engine/render/MeshDrawer.h"
#include "engine/render/RenderTypes.h"
#include "engine/render/gl/GLRenderer.h"
#include "engine/scene/Scene.h"
#include "game/field/FieldData.h"
#include "game/field/StandingBladesMesh.h"

namespace mf {
namespace {

std::unique_ptr<Window> OpenBenchWindow(benchmark::State& state) {
    WindowOptions o;
    o.Hidden = true;
    o.Vsync = false;
    o.AllowOffscreen = true;
    std::string error;
    std::unique_ptr<Window> window = Window::Open(o, error);
    if (!window) state.SkipWithError(error.c_str());
    return window;
}

std::filesystem::path Assets() { return MOWFIELD_SOURCE_ASSETS; }
std::filesystem::path Shaders() { return Assets() / "shaders"; }

// 16,383 blades on a 128 x 128 grid 0.3125 apart, four vertices each, as the field builds them;
// blade b stands on cell b.
std::shared_ptr<Mesh> FieldGrass() {
    std::vector<Vec3> vertices;
    std::vector<Vec2> uvs;
    std::vector<uint32_t> triangles;
    for (int r = 0; r < 128; ++r)
        for (int c = 0; c < 128 && r * 128 + c < 16383; ++c) {
            const Vec3 b{c * 0.3125f, 0, r * 0.3125f};
            const uint32_t first = static_cast<uint32_t>(vertices.size());
            for (Vec3 v :
                 {b - Vec3{0.1f, 0, 0}, b + Vec3{0.25f, 5, 0.25f}, b + Vec3{0.1f, 0, 0}, b + Vec3{-0.1f, 0, 0.2f}}) {
                vertices.push_back(v);
                uvs.push_back({b.x / 40, b.z / 40});
            }
            for (uint32_t k : {0u, 1u, 2u, 0u, 3u, 1u}) triangles.push_back(first + k);
        }
    auto mesh = std::make_shared<Mesh>();
    mesh->SetVertices(vertices);
    mesh->SetTriangles(triangles);
    mesh->SetUVs(uvs);
    mesh->SetColors(std::vector<Rgba>(vertices.size(), Rgba::White()));
    return mesh;
}

void BM_GrassFieldFrame(benchmark::State& state) {
    std::unique_ptr<Window> window = OpenBenchWindow(state);
    if (!window) return;
    {
        Scene scene;
        GLRenderer& renderer = scene.Systems().Add<GLRenderer>(scene, Shaders());
        SceneObject* cameraObject = scene.CreateObject("Camera");
        cameraObject->GetTransform().SetPositionAndRotation({20, 16, -6}, Quat::Euler(50, 0, 0));
        cameraObject->AddComponent<Camera>();

        auto grassTexture = std::make_shared<ImageTexture>(128, 128);
        grassTexture->Filter = FilterMode::Point;
        // Every other blade of a half-mowed field is cut, as lanes and scraps leave it.
        const int standingPercent = static_cast<int>(state.range(0));
        auto fieldData = std::make_shared<FieldData>();
        std::vector<Rgba>& blades = fieldData->Params.grassColors;
        blades.assign(128 * 128, Rgba{0.3f, 0.7f, 0.2f, 1});
        for (size_t i = 0; i < blades.size(); ++i)
            if (standingPercent == 0 || (standingPercent == 50 && i % 2 == 1)) blades[i].a = 0;
        fieldData->Params.BladesChanged();
        grassTexture->SetPixels(blades);
        grassTexture->Apply();
        RegisterRenderTypes();
        std::shared_ptr<Material> grass = AssetStore(Assets()).Load<Material>("materials/grass.json")->Copy();
        grass->SetNumber("_FieldLength", FieldParams::MAX_FIELD_LENGTH);
        if (state.range(1) == 2) grass->SetNumber("_ReducedAt", 0);  // no band: two faces everywhere
        grass->SetTexture("_MainTex", grassTexture);
        auto pushMap = std::make_shared<RenderTexture>(128, 128);
        pushMap->Fill({0.5f, 0.5f, 0.5f, 1});
        grass->SetTexture("_PushMap", pushMap);
        SceneObject* field = scene.CreateObject("Grass");
        std::shared_ptr<Mesh> mesh = FieldGrass();
        field->AddComponent<MeshFilter>()->Geometry = mesh;
        field->AddComponent<MeshDrawer>()->SetSharedMaterial(grass);
        std::vector<int> cells(mesh->Vertices().size() / 4);
        for (size_t b = 0; b < cells.size(); ++b) cells[b] = static_cast<int>(b);
        field->AddComponent<StandingBladesMesh>()->Setup(
            fieldData, {mesh, nullptr},
            {StandingBladesMesh::BladeShape{4, {0, 1, 2, 0, 3, 1}}, StandingBladesMesh::BladeShape{3, {0, 1, 2}}},
            {cells, {}});

        for (auto _ : state) {
            scene.Frame().Run(1.0f / 60.0f);
            glFinish();
        }
        state.counters["triangles"] = static_cast<double>(renderer.LastFrame().Triangles);
        state.counters["draw_calls"] = renderer.LastFrame().DrawCalls;
    }
}
BENCHMARK(BM_GrassFieldFrame)
    ->ArgsProduct({{100, 50, 0}, {1, 2}})
    ->ArgNames({"standing_percent", "far_faces"})
    ->Unit(benchmark::kMillisecond);

// A 1280 x 720 picture filled with 400 copies of one prop (a crate, a fence board) under the sun:
// what a pixel of a prop costs lit per pixel ("lit") and lit per vertex ("vertex_lit").
void BM_PropsFrame(benchmark::State& state, const char* shader) {
    std::unique_ptr<Window> window = OpenBenchWindow(state);
    if (!window) return;
    {
        Scene scene;
        GLRenderer& renderer = scene.Systems().Add<GLRenderer>(scene, Shaders());
        scene.CreateObject("Camera")->AddComponent<Camera>()->GetTransform().SetPosition({0, 0, -12});
        scene.CreateObject("Sun")->AddComponent<Light>();
        auto material = std::make_shared<Material>();
        material->Shader = shader;
        material->SetColor("_Color", {0.8f, 0.6f, 0.4f, 1});
        std::shared_ptr<Mesh> cube = Mesh::Cube();
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x) {
                SceneObject* prop = scene.CreateObject("Prop");
                prop->GetTransform().SetPositionAndRotation({(x - 9.5f) * 1.1f, (y - 9.5f) * 0.62f, 0},
                                                            Quat::Euler(20, 30, 0));
                prop->GetTransform().SetLocalScale({1.1f, 0.62f, 0.6f});
                prop->AddComponent<MeshFilter>()->Geometry = cube;
                prop->AddComponent<MeshDrawer>()->SetSharedMaterial(material);
            }
        for (auto _ : state) {
            scene.Frame().Run(1.0f / 60.0f);
            glFinish();
        }
        state.counters["draw_calls"] = renderer.LastFrame().DrawCalls;
    }
}
BENCHMARK_CAPTURE(BM_PropsFrame, lit, "lit")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PropsFrame, vertex_lit, "vertex_lit")->Unit(benchmark::kMillisecond);

void BM_ShadowCopyAndBlur(benchmark::State& state) {
    std::unique_ptr<Window> window = OpenBenchWindow(state);
    if (!window) return;
    {
        Scene scene;
        scene.Systems().Add<GLRenderer>(scene, Shaders());
        auto alpha = std::make_shared<ImageTexture>(128, 128);
        auto shadow = std::make_shared<RenderTexture>(256, 256);
        auto pass = std::make_shared<RenderTexture>(256, 256);
        Material blur;
        blur.Shader = "blur";
        blur.SetNumber("_Radius", 1.5f);
        for (auto _ : state) {
            alpha->Apply();
            Graphics::Blit(*alpha, *shadow);
            Graphics::Blit(*shadow, *pass, blur, 0);
            Graphics::Blit(*pass, *shadow, blur, 1);
            glFinish();
        }
    }
}
BENCHMARK(BM_ShadowCopyAndBlur)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace mf
