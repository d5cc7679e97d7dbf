// What the GL renderer draws: cameras, culling masks, clear modes, depth order, opaque and
// transparent queues, lights, the UI, uploads and read-back.
#include <gtest/gtest.h>

#include "engine/core/AllocationCounter.h"
#include "engine/render/Graphics.h"
#include "engine/render/Light.h"
#include "tests/engine/gl/GLFixture.h"

namespace mf {
namespace {

constexpr Rgba RED{0.9f, 0.1f, 0.1f, 1};
constexpr Rgba GREEN{0.1f, 0.8f, 0.2f, 1};
constexpr Rgba BACKGROUND{0.1f, 0.2f, 0.3f, 1};

// Where a point at x (z = 0) lands on a SIZE-wide image of a camera at z = -3 with a 60 degree view.
int ColumnOf(float x) { return static_cast<int>(GLTest::SIZE * (0.5f + 0.5f * x / (3 * std::tan(30 * DEG2RAD)))); }

using GLRendererTest = GLTest;

TEST_F(GLRendererTest, AMeshShowsItsColourInTheMiddleOfTheTarget) {
    auto target = Target();
    AddCamera({0, 0, -3}, target);
    AddCube({0, 0, 0}, Vec3::One(), MakeMaterial("lit", RED));
    Frame();
    EXPECT_TRUE(Near(target->GetPixel(SIZE / 2, SIZE / 2), RED));
    EXPECT_TRUE(Near(target->GetPixel(1, 1), BACKGROUND));
    EXPECT_TRUE(Near(target->GetPixel(SIZE - 2, SIZE - 2), BACKGROUND));
}

TEST_F(GLRendererTest, ACameraWithoutTargetDrawsTheScreen) {
    ASSERT_EQ(scene->Screen().Width, window->DrawableWidth());
    ASSERT_EQ(scene->Screen().Height, window->DrawableHeight());
    AddCamera({0, 0, -3}, nullptr);
    AddCube({0, 0, 0}, Vec3::One(), MakeMaterial("unlit", GREEN));
    Frame();
    std::shared_ptr<ImageTexture> shot = renderer->ReadScreen();
    ASSERT_EQ(shot->Width(), scene->Screen().Width);
    EXPECT_TRUE(Near(shot->GetPixel(scene->Screen().Width / 2, scene->Screen().Height / 2), GREEN));
    EXPECT_TRUE(Near(shot->GetPixel(0, 0), BACKGROUND));
}

TEST_F(GLRendererTest, TheCullingMaskLeavesOutLayersWhoseBitIsClear) {
    auto target = Target();
    Camera* camera = AddCamera({0, 0, -3}, target);
    AddCube({0, 0, 2}, {2, 2, 1}, MakeMaterial("unlit", RED), 0);
    AddCube({0, 0, 0}, Vec3::One(), MakeMaterial("unlit", GREEN), 5);
    Frame();
    EXPECT_TRUE(Near(target->GetPixel(SIZE / 2, SIZE / 2), GREEN));
    camera->CullingMask = ~(1 << 5);
    Frame();
    EXPECT_TRUE(Near(target->GetPixel(SIZE / 2, SIZE / 2), RED));
    camera->CullingMask = 1 << 5;
    Frame();
    EXPECT_TRUE(Near(target->GetPixel(SIZE / 4, SIZE / 2), BACKGROUND));  // only the red cube is that wide
}

TEST_F(GLRendererTest, CamerasDrawInAscendingDepth) {
    auto target = Target();
    Camera* first = AddCamera({0, 0, -3}, target);
    Camera* second = AddCamera({0, 0, -3}, target);
    first->BackgroundColor = RED;
    second->BackgroundColor = GREEN;
    first->Depth = 1;
    second->Depth = 0;
    Frame();
    EXPECT_TRUE(Near(target->GetPixel(5, 5), RED));  // drawn last
    first->Depth = -1;
    Frame();
    EXPECT_TRUE(Near(target->GetPixel(5, 5), GREEN));
}

TEST_F(GLRendererTest, ACameraThatNeverClearsAccumulatesInItsTarget) {
    const Rgba blue{0, 0, 1, 1};
    auto kept = Target();
    auto cleared = Target();
    kept->Fill(blue);
    AddCamera({0, 0, -3}, kept, CameraClear::Nothing);
    AddCamera({0, 0, -3}, cleared, CameraClear::SolidColor);
    MeshDrawer* cube = AddCube({-1, 0, 0}, {0.4f, 0.4f, 0.4f}, MakeMaterial("unlit", RED));
    Frame();
    cube->GetTransform().SetPosition({1, 0, 0});
    Frame();
    EXPECT_TRUE(Near(kept->GetPixel(ColumnOf(-1), SIZE / 2), RED));
    EXPECT_TRUE(Near(kept->GetPixel(ColumnOf(1), SIZE / 2), RED));
    EXPECT_TRUE(Near(kept->GetPixel(SIZE / 2, SIZE / 2), blue));
    EXPECT_TRUE(Near(cleared->GetPixel(ColumnOf(-1), SIZE / 2), BACKGROUND));
    EXPECT_TRUE(Near(cleared->GetPixel(ColumnOf(1), SIZE / 2), RED));
}

TEST_F(GLRendererTest, DepthOnlyKeepsTheColourButNotTheDepth) {
    auto target = Target();
    Camera* back = AddCamera({0, 0, -3}, target);
    back->CullingMask = 1 << 1;
    Camera* front = AddCamera({0, 0, -3}, target, CameraClear::DepthOnly);
    front->CullingMask = 1 << 2;
    front->Depth = 1;
    AddCube({0, 0, -1}, Vec3::One(), MakeMaterial("unlit", RED), 1);      // nearer, seen by the first camera
    AddCube({0.3f, 0, 1}, Vec3::One(), MakeMaterial("unlit", GREEN), 2);  // farther, drawn after a depth clear
    Frame();
    EXPECT_TRUE(Near(target->GetPixel(SIZE / 2, SIZE / 2), GREEN));
    EXPECT_TRUE(Near(target->GetPixel(2, 2), BACKGROUND));
}

TEST_F(GLRendererTest, TransparentMaterialsBlendBackToFrontAfterOpaqueOnes) {
    auto target = Target();
    Camera* camera = AddCamera({0, 0, -3}, target);
    camera->BackgroundColor = Rgba::Black();
    auto nearMaterial = MakeMaterial("unlit", {0, 0, 1, 0.5f});
    auto farMaterial = MakeMaterial("unlit", {0, 1, 0, 0.5f});
    nearMaterial->Transparent = farMaterial->Transparent = true;
    // The near one comes first in the hierarchy: only sorting puts it last.
    AddPanel({0, 0, 0}, Vec3::One(), nearMaterial);
    AddPanel({0, 0, 1.5f}, Vec3::One(), farMaterial);
    AddCube({0, 0.3f, 4}, {0.5f, 0.4f, 0.1f}, MakeMaterial("unlit", RED));  // opaque, behind both
    Frame();
    EXPECT_TRUE(NearRgb(target->GetPixel(SIZE / 2, SIZE / 2), {0, 0.25f, 0.5f, 1}));
    const int redRow = static_cast<int>(SIZE * (0.5f + 0.5f * 0.3f / (6.95f * std::tan(30 * DEG2RAD))));
    EXPECT_TRUE(NearRgb(target->GetPixel(SIZE / 2, redRow),
                        {RED.r * 0.25f, 0.25f + RED.g * 0.25f, 0.5f + RED.b * 0.25f, 1}, 0.02f));
}

TEST_F(GLRendererTest, TheSunShadesLitSurfacesAndAmbientFillsTheRest) {
    auto target = Target();
    AddCamera({0, 0, -3}, target);
    AddCube({0, 0, 0}, Vec3::One(), MakeMaterial("lit", {0.8f, 0.6f, 0.4f, 1}));
    SceneObject* sunObject = scene->CreateObject("Sun");
    auto* sun = sunObject->AddComponent<Light>();
    sun->Intensity = 0.5f;
    sun->AmbientColor = {0.25f, 0.25f, 0.25f, 1};
    // Shining along +z: straight onto the face the camera sees.
    Frame();
    EXPECT_TRUE(Near(target->GetPixel(SIZE / 2, SIZE / 2), {0.8f * 0.75f, 0.6f * 0.75f, 0.4f * 0.75f, 1}));
    // From the side, the face gets the ambient light only.
    sunObject->GetTransform().SetRotation(Quat::Euler(0, 90, 0));
    Frame();
    EXPECT_TRUE(Near(target->GetPixel(SIZE / 2, SIZE / 2), {0.8f * 0.25f, 0.6f * 0.25f, 0.4f * 0.25f, 1}));
}

TEST_F(GLRendererTest, APointLightBrightensWhatIsNearItWithinItsRange) {
    auto target = Target();
    AddCamera({0, 0, -3}, target);
    AddCube({0, 0, 1}, {10, 10, 1}, MakeMaterial("lit", Rgba::White()));  // a wall facing the camera
    auto* sun = scene->CreateObject("Sun")->AddComponent<Light>();
    sun->Intensity = 0;
    sun->AmbientColor = {0.1f, 0.1f, 0.1f, 1};
    SceneObject* lamp = scene->CreateObject("Lamp");
    lamp->GetTransform().SetPosition({1, 0, 0});
    auto* point = lamp->AddComponent<Light>();
    point->Kind = LightType::Point;
    point->Range = 1.5f;
    point->Color = {1, 0.5f, 0, 1};
    Frame();
    const Rgba lit = target->GetPixel(ColumnOf(1), SIZE / 2);
    EXPECT_GT(lit.r, 0.3f);
    EXPECT_NEAR(lit.g, 0.1f + (lit.r - 0.1f) * 0.5f, 0.02f);
    EXPECT_TRUE(Near(target->GetPixel(ColumnOf(-1.2f), SIZE / 2), {0.1f, 0.1f, 0.1f, 1}));
}

TEST_F(GLRendererTest, ALampReachesTheEdgeOfAWallWhoseMiddleIsBeyondItsRange) {
    // What no lit lamp reaches draws without effect lights; the reach is the wall's box, not its middle.
    auto target = Target();
    AddCamera({0, 0, -3}, target);
    AddCube({-5, 0, 1}, {10, 10, 1}, MakeMaterial("lit", Rgba::White()));  // x from -10 to 0
    auto* sun = scene->CreateObject("Sun")->AddComponent<Light>();
    sun->Intensity = 0;
    sun->AmbientColor = {0.1f, 0.1f, 0.1f, 1};
    SceneObject* lamp = scene->CreateObject("Lamp");
    lamp->GetTransform().SetPosition({0.2f, 0, 0});  // over 5 units from the wall's middle
    auto* point = lamp->AddComponent<Light>();
    point->Kind = LightType::Point;
    point->Range = 2;
    Frame();
    EXPECT_GT(target->GetPixel(ColumnOf(-0.2f), SIZE / 2).r, 0.3f);
    EXPECT_TRUE(Near(target->GetPixel(ColumnOf(0.5f), SIZE / 2), BACKGROUND));
}

// Each shader that lights by effect lights: per pixel and per vertex.
class LampTest : public GLTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(LampTest, ALampLitAfterTheWarmUpShowsAtOnceAndAllocatesNothing) {
    // A plate's lamp stays dark (intensity 0) until the plate is pressed, and the box in front of it is
    // drawn without effect lights until then. The frame the lamp lights, the box shows it, with nothing
    // the warm-up did not prepare; dark again, the box is as before, allocating nothing either way.
    auto target = Target();
    AddCamera({0, 0, -3}, target);
    AddCube({0, 0, 0}, Vec3::One(), MakeMaterial(GetParam(), Rgba::White()));
    auto* sun = scene->CreateObject("Sun")->AddComponent<Light>();
    sun->Intensity = 0;
    sun->AmbientColor = {0.1f, 0.1f, 0.1f, 1};
    SceneObject* lampObject = scene->CreateObject("Lamp");
    lampObject->GetTransform().SetPosition({0, 0, -1.5f});
    auto* lamp = lampObject->AddComponent<Light>();
    lamp->Kind = LightType::Point;
    lamp->Range = 4;
    lamp->Intensity = 0;
    scene->Frame().StartPhase();
    renderer->WarmUp();
    // Past the first frames after the warm-up in which the driver still settles in, for each variant
    // (a run does not count them as steady).
    for (int i = 0; i < 8; ++i) {
        lamp->Intensity = i < 4 ? 1.0f : 0.0f;
        Frame();
    }
    const Rgba dark{0.1f, 0.1f, 0.1f, 1};
    EXPECT_TRUE(Near(target->GetPixel(SIZE / 2, SIZE / 2), dark));

    lamp->Intensity = 1;
    const uint64_t before = AllocationCount();
    Frame();
    EXPECT_EQ(AllocationCount() - before, 0u);
    EXPECT_GT(target->GetPixel(SIZE / 2, SIZE / 2).r, 0.3f);

    lamp->Intensity = 0;
    const uint64_t lit = AllocationCount();
    Frame();
    EXPECT_EQ(AllocationCount() - lit, 0u);
    EXPECT_TRUE(Near(target->GetPixel(SIZE / 2, SIZE / 2), dark));
}

INSTANTIATE_TEST_SUITE_P(Shaders, LampTest, ::testing::Values("lit", "vertex_lit"));

TEST_F(GLRendererTest, EveryCameraPassSeesItsOwnCameraAndTheFramesLights) {
    // Three passes in one frame, each from its own place, one of them copied through a post-process
    // (a copy reads the identity camera) between the others: each must draw with its own camera.
    const Rgba albedo{0.8f, 0.6f, 0.4f, 1};
    AddCube({0, 0, 0}, {0.5f, 0.5f, 0.5f}, MakeMaterial("lit", albedo));
    auto* sun = scene->CreateObject("Sun")->AddComponent<Light>();
    sun->Intensity = 0.5f;
    sun->AmbientColor = {0.25f, 0.25f, 0.25f, 1};
    struct Pass {
        float x;              // the camera stands at (x, 0, -3), looking along +z
        bool mirrored;        // its image goes through a post-process that mirrors it
        int cubeColumn;       // where the cube then shows
        int emptyColumns[2];  // where another pass's camera would have put it
    };
    const int mirroredLeft = SIZE - 1 - ColumnOf(-1);
    const Pass passes[] = {{0, false, ColumnOf(0), {ColumnOf(-1), ColumnOf(1)}},
                           {1, true, mirroredLeft, {ColumnOf(0), ColumnOf(-1)}},
                           {-1, false, ColumnOf(1), {ColumnOf(0), ColumnOf(-1)}}};
    std::shared_ptr<RenderTexture> targets[3];
    for (int i = 0; i < 3; ++i) {
        targets[i] = Target();
        Camera* camera = AddCamera({passes[i].x, 0, -3}, targets[i]);
        camera->Depth = static_cast<float>(i);
        if (passes[i].mirrored) camera->GetObject().AddComponent<MirrorPass>();
    }
    const Rgba shaded{albedo.r * 0.75f, albedo.g * 0.75f, albedo.b * 0.75f, 1};
    for (int frame = 0; frame < 2; ++frame) {
        Frame();
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            EXPECT_TRUE(Near(targets[i]->GetPixel(passes[i].cubeColumn, SIZE / 2), shaded));
            for (int column : passes[i].emptyColumns)
                EXPECT_TRUE(Near(targets[i]->GetPixel(column, SIZE / 2), BACKGROUND)) << column;
        }
    }
}

TEST_F(GLRendererTest, OneDrawCallPerVisibleRenderer) {
    AddCamera({0, 0, -3}, Target());
    for (float x : {-1.0f, 0.0f, 1.0f}) AddCube({x, 0, 0}, {0.5f, 0.5f, 0.5f}, MakeMaterial("unlit", RED));
    AddCube({0, 0, -10}, Vec3::One(), MakeMaterial("unlit", RED));  // behind the camera
    Frame();
    EXPECT_EQ(renderer->LastFrame().DrawCalls, 3);
    EXPECT_EQ(renderer->LastFrame().Triangles, 36);
}

TEST_F(GLRendererTest, CopiesOfOneMeshDrawInOneCallWhenTheirMaterialsDifferOnlyInColour) {
    auto target = Target();
    AddCamera({0, 0, -3}, target);
    const Rgba colours[4] = {
        {0.8f, 0.6f, 0.4f, 1}, {0.2f, 0.7f, 0.3f, 1}, {0.3f, 0.3f, 0.9f, 1}, {0.9f, 0.9f, 0.2f, 1}};
    std::shared_ptr<Mesh> cube = Mesh::Cube();
    std::vector<MeshDrawer*> cubes;
    // Turned and lit from the side, so each copy's own normals show.
    for (int i = 0; i < 4; ++i) {
        const float x = -1.2f + 0.8f * i;
        cubes.push_back(AddMesh(cube, {x, x * 0.3f, 0}, Quat::Euler(20.0f * i, 35.0f * i, 0),
                                {0.35f, 0.5f + x * 0.1f, 0.35f}, MakeMaterial("lit", colours[i])));
    }
    SceneObject* sunObject = scene->CreateObject("Sun");
    sunObject->AddComponent<Light>()->AmbientColor = {0.2f, 0.2f, 0.2f, 1};
    sunObject->GetTransform().SetRotation(Quat::Euler(30, 40, 0));

    struct Case {
        const char* name;
        bool _material;      // one material for all (in the first colour)
        bool extraProperty;  // a property besides _Color: such materials cannot share a call
        int drawCalls;
    };
    const Case cases[] = {
        {"colour-only materials", false, false, 1},
        {"materials with more than a colour", false, true, 4},
        {"one shared material", true, false, 1},
    };
    std::vector<Rgba> images[3];
    for (int c = 0; c < 3; ++c) {
        SCOPED_TRACE(cases[c].name);
        auto shared = MakeMaterial("lit", colours[0]);
        for (int i = 0; i < 4; ++i) {
            auto material = cases[c]._material ? shared : MakeMaterial("lit", colours[i]);
            if (cases[c].extraProperty) material->SetNumber("_Unused", 1);
            cubes[static_cast<size_t>(i)]->SetSharedMaterial(material);
        }
        Frame();
        EXPECT_EQ(renderer->LastFrame().DrawCalls, cases[c].drawCalls);
        EXPECT_EQ(renderer->LastFrame().Triangles, 48);
        images[c] = target->Pixels();
    }
    // Drawn together or one by one, every copy looks the same.
    int differing = 0;
    for (size_t p = 0; p < images[0].size(); ++p) differing += Near(images[0][p], images[1][p]) ? 0 : 1;
    EXPECT_EQ(differing, 0);
    EXPECT_NE(images[0], images[2]);  // the colours do reach the copies
}

TEST_F(GLRendererTest, UnchangedMeshesAndTexturesAreUploadedOnce) {
    auto target = Target();
    AddCamera({0, 0, -3}, target);
    auto texture = std::make_shared<ImageTexture>(4, 4);
    auto material = MakeMaterial("lit", Rgba::White());
    material->SetTexture("_MainTex", texture);
    MeshDrawer* cube = AddCube({0, 0, 0}, Vec3::One(), material);
    Frame();
    const uint64_t meshes = renderer->Resources().MeshUploads();
    const uint64_t textures = renderer->Resources().TextureUploads();
    Frame();
    Frame();
    EXPECT_EQ(renderer->Resources().MeshUploads(), meshes);
    EXPECT_EQ(renderer->Resources().TextureUploads(), textures);

    std::shared_ptr<Mesh> mesh = cube->GetObject().FindComponent<MeshFilter>()->Geometry;
    mesh->SetColors(std::vector<Rgba>(mesh->Vertices().size(), GREEN));
    std::vector<Rgba> red(16, RED);
    texture->SetPixels(red);
    texture->Apply();
    Frame();
    EXPECT_EQ(renderer->Resources().MeshUploads(), meshes + 1);
    EXPECT_EQ(renderer->Resources().TextureUploads(), textures + 1);
    EXPECT_TRUE(Near(target->GetPixel(SIZE / 2, SIZE / 2), RED * GREEN));
}

TEST_F(GLRendererTest, PixelsDrawnOnTheGpuAreReadBackOnlyWhenAsked) {
    auto target = Target();
    AddCamera({0, 0, -3}, target);
    AddCube({0, 0, 0}, Vec3::One(), MakeMaterial("unlit", GREEN));
    Frame();
    EXPECT_TRUE(target->DrawnOnGpu());
    EXPECT_TRUE(Near(target->Pixels()[(SIZE / 2) * SIZE + SIZE / 2], GREEN));
    EXPECT_FALSE(target->DrawnOnGpu());
    // A change made on the CPU side reaches the GPU before the next draw over it.
    target->Fill(RED);
    scene->Root(0)->FindComponent<Camera>()->ClearMode = CameraClear::Nothing;
    scene->Root(1)->SetActive(false);
    Frame();
    EXPECT_TRUE(Near(target->GetPixel(3, 3), RED));
}

TEST_F(GLRendererTest, GpuObjectsOfDestroyedAssetsAreFreed) {
    AddCamera({0, 0, -3}, Target());
    auto material = MakeMaterial("unlit", RED);
    material->SetTexture("_MainTex", std::make_shared<ImageTexture>(2, 2));
    MeshDrawer* cube = AddCube({0, 0, 0}, Vec3::One(), std::move(material));
    Frame();
    const size_t meshes = renderer->Resources().LiveMeshes();
    const size_t textures = renderer->Resources().LiveTextures();
    cube->GetObject().Destroy();  // the last holder of its mesh, material and texture
    Frame();
    renderer->Resources().CollectGarbage();
    EXPECT_EQ(renderer->Resources().LiveMeshes(), meshes - 1);
    EXPECT_EQ(renderer->Resources().LiveTextures(), textures - 1);  // the camera's target stays
}

TEST_F(GLRendererTest, UIQuadsArePaintedOverTheCamerasInPixelSpace) {
    AddCamera({0, 0, -3}, nullptr);
    auto checker = std::make_shared<ImageTexture>(2, 1);
    checker->Filter = FilterMode::Point;
    checker->SetPixel(0, 0, Rgba::White());
    checker->SetPixel(1, 0, {0, 0, 0, 0});
    checker->Apply();
    const float w = static_cast<float>(scene->Screen().Width), h = static_cast<float>(scene->Screen().Height);
    UIDrawList list;
    list.push_back({{0, 0, w / 2, h / 2}, {0, 0}, {1, 1}, RED, nullptr});                  // bottom-left quarter
    list.push_back({{w / 2, h / 2, w / 2, h / 2}, {0, 0}, {1, 1}, GREEN, checker.get()});  // top right: left half only
    list.push_back({{0, h / 2, w / 2, h / 2}, {0, 0}, {1, 1}, {1, 1, 1, 0.5f}, nullptr});  // top left: half white
    renderer->SetUIDrawList(&list);
    Frame();
    std::shared_ptr<ImageTexture> shot = renderer->ReadScreen();
    const int W = scene->Screen().Width, H = scene->Screen().Height;
    EXPECT_TRUE(Near(shot->GetPixel(W / 4, H / 4), RED));
    EXPECT_TRUE(Near(shot->GetPixel(W * 5 / 8, H * 3 / 4), GREEN));
    EXPECT_TRUE(Near(shot->GetPixel(W * 7 / 8, H * 3 / 4), BACKGROUND));
    EXPECT_TRUE(Near(shot->GetPixel(W / 4, H * 3 / 4), BACKGROUND * 0.5f + Rgba{0.5f, 0.5f, 0.5f, 0.5f}, 0.02f));
    EXPECT_TRUE(Near(shot->GetPixel(W * 3 / 4, H / 4), BACKGROUND));
}

TEST_F(GLRendererTest, ACameraOverTheUIDrawsItsLayersInFrontOfTheHudWhileGameTimeRuns) {
    AddCamera({0, 0, -3}, nullptr);
    Camera* over = AddCamera({0, 0, -3}, nullptr, CameraClear::DepthOnly);
    over->CullingMask = 1 << 14;
    over->Depth = 1;
    AddCube({0, 0, 0}, Vec3::One(), MakeMaterial("unlit", GREEN), 14);
    const float w = static_cast<float>(scene->Screen().Width), h = static_cast<float>(scene->Screen().Height);
    UIDrawList list;
    list.push_back({{0, 0, w, h}, {0, 0}, {1, 1}, RED, nullptr});  // a panel over the whole screen
    renderer->SetUIDrawList(&list);
    const int W = scene->Screen().Width, H = scene->Screen().Height;
    Frame();
    EXPECT_TRUE(Near(renderer->ReadScreen()->GetPixel(W / 2, H / 2), RED)) << "an ordinary camera is under the UI";
    over->OverUI = true;
    Frame();
    std::shared_ptr<ImageTexture> shot = renderer->ReadScreen();
    EXPECT_TRUE(Near(shot->GetPixel(W / 2, H / 2), GREEN));
    EXPECT_TRUE(Near(shot->GetPixel(2, 2), RED)) << "clearing only depth, it keeps the UI round what it draws";
    scene->GetTime().Scale = 0;  // a menu or an ad over the HUD stops the game
    Frame();
    EXPECT_TRUE(Near(renderer->ReadScreen()->GetPixel(W / 2, H / 2), RED)) << "nothing hangs over a menu or an ad";
}

TEST_F(GLRendererTest, SteadyFramesAllocateNothing) {
    // Every path of a frame at once: a post-processed camera into a texture, an accumulating one on
    // the screen, opaque and transparent draws, lights, the UI and copies through a material.
    Camera* mirrored = AddCamera({0, 0, -3}, Target());
    mirrored->GetObject().AddComponent<MirrorPass>();
    mirrored->GetObject().AddComponent<MirrorPass>();
    AddCamera({0, 0, -3}, nullptr, CameraClear::Nothing)->Depth = 1;
    AddCube({0, 0, 0}, Vec3::One(), MakeMaterial("lit", RED));
    auto glass = MakeMaterial("unlit", {0, 0, 1, 0.5f});
    glass->Transparent = true;
    AddPanel({0.5f, 0, -1}, Vec3::One(), glass);
    scene->CreateObject("Sun")->AddComponent<Light>();
    scene->CreateObject("Lamp")->AddComponent<Light>()->Kind = LightType::Spot;
    UIDrawList list(3, UIQuad{{4, 4, 20, 10}, {0, 0}, {1, 1}, GREEN, nullptr, 0.3f});
    renderer->SetUIDrawList(&list);
    auto shadow = std::make_shared<RenderTexture>(32, 32);
    auto pass = std::make_shared<RenderTexture>(32, 32);
    Material blur;
    blur.Shader = "blur";
    auto frame = [&] {
        Graphics::Blit(*shadow, *pass, blur, 0);
        Graphics::Blit(*pass, *shadow, blur, 1);
        Frame();
    };
    for (int i = 0; i < 3; ++i) frame();

    const uint64_t counting = AllocationCount();
    ::operator delete(::operator new(16));  // a call, not a new-expression: never optimised away
    ASSERT_GT(AllocationCount(), counting) << "allocations are not being counted";
    const uint64_t before = AllocationCount();
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_EQ(AllocationCount() - before, 0u);
}

TEST_F(GLRendererTest, AfterTheWarmUpAMeshFirstComingIntoViewUploadsAndAllocatesNothing) {
    // Copies drawn instanced, a transparent panel, a post-processed camera into a texture, the UI, and
    // a mesh of its own that stands out of view until the play moves it in (a crate rolling into the
    // picture, say).
    Camera* mirrored = AddCamera({0, 0, -3}, Target());
    mirrored->GetObject().AddComponent<MirrorPass>();
    AddCamera({0, 0, -3}, nullptr)->Depth = 1;
    auto red = MakeMaterial("lit", RED);
    std::shared_ptr<Mesh> cube = Mesh::Cube();
    AddMesh(cube, {-0.5f, 0, 0}, Quat::Identity(), Vec3::One() * 0.4f, red);
    AddMesh(cube, {0.5f, 0, 0}, Quat::Identity(), Vec3::One() * 0.4f, red);
    auto glass = MakeMaterial("unlit", {0, 0, 1, 0.5f});
    glass->Transparent = true;
    AddPanel({0.5f, 0, -1}, Vec3::One(), glass);
    MeshDrawer* late =
        AddMesh(Mesh::Cylinder(7), {100, 0, 0}, Quat::Identity(), Vec3::One() * 0.3f, MakeMaterial("lit", GREEN));
    scene->CreateObject("Sun")->AddComponent<Light>();
    UIDrawList list(2, UIQuad{{4, 4, 20, 10}, {0, 0}, {1, 1}, GREEN, nullptr, 0});
    renderer->SetUIDrawList(&list);
    scene->Frame().StartPhase();

    renderer->WarmUp();
    const uint64_t meshes = renderer->Resources().MeshUploads();
    const uint64_t textures = renderer->Resources().TextureUploads();
    EXPECT_EQ(renderer->Resources().LiveMeshes(), 3u);  // the cube, the panel and the star
    for (int i = 0; i < 3; ++i) Frame();
    late->GetTransform().SetPosition({0, 0.5f, 0});
    const uint64_t before = AllocationCount();
    Frame();
    EXPECT_EQ(AllocationCount() - before, 0u);
    EXPECT_EQ(renderer->Resources().MeshUploads(), meshes);
    EXPECT_EQ(renderer->Resources().TextureUploads(), textures);
    // The warm-up left no trace in the picture: the corners show the background.
    EXPECT_TRUE(Near(mirrored->TargetTexture->GetPixel(1, 1), BACKGROUND));
}

// Each shader with an instanced variant: the country's, the props' and the engine's lit one.
class LoneCopyTest : public GLTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(LoneCopyTest, ALoneCopyComingIntoViewAfterTheWarmUpAllocatesNothing) {
    // Copies of one mesh in one material, drawn many at once in play, until only one of them is left in
    // view (a tree at the edge of the picture): drawn alone it must not need anything the warm-up did not
    // prepare.
    AddCamera({0, 0, -3}, Target());
    auto material = MakeMaterial(GetParam(), RED);
    std::shared_ptr<Mesh> cone = Mesh::Cylinder(9);
    MeshDrawer* left = AddMesh(cone, {-0.5f, 0, 0}, Quat::Identity(), Vec3::One() * 0.4f, material);
    AddMesh(cone, {0.5f, 0, 0}, Quat::Identity(), Vec3::One() * 0.4f, material);
    scene->CreateObject("Sun")->AddComponent<Light>();
    scene->Frame().StartPhase();
    renderer->WarmUp();
    // Past the first frames after the warm-up, in which the driver still settles in (a run does not
    // count them as steady).
    for (int i = 0; i < 8; ++i) Frame();

    left->GetTransform().SetPosition({100, 0, 0});
    const uint64_t before = AllocationCount();
    Frame();
    EXPECT_EQ(AllocationCount() - before, 0u);
    EXPECT_GT(renderer->LastFrame().Triangles, 0);  // the other one is drawn
}

INSTANTIATE_TEST_SUITE_P(Shaders, LoneCopyTest, ::testing::Values("scenery", "vertex_lit", "lit"));

TEST_F(GLRendererTest, AMeshSwitchedOnOutOfViewAfterTheWarmUpGoesUpAtOnceNotWhenItComesIntoView) {
    // A new field's object made during play, out of the picture: the frame that switches it on may
    // allocate, the frame it rolls into view must not.
    AddCamera({0, 0, -3}, nullptr);
    auto red = MakeMaterial("lit", RED);
    AddCube({0, 0, 0}, Vec3::One() * 0.2f, red);
    MeshDrawer* late = AddMesh(Mesh::Cylinder(7), {100, 0, 0}, Quat::Identity(), Vec3::One() * 0.3f, red);
    late->GetObject().SetActive(false);
    scene->CreateObject("Sun")->AddComponent<Light>();
    scene->Frame().StartPhase();
    renderer->WarmUp();
    for (int i = 0; i < 3; ++i) Frame();

    // Made after the warm-up: a mesh the renderer has never seen.
    late->GetObject().FindComponent<MeshFilter>()->Geometry = Mesh::Cylinder(7);
    late->GetObject().SetActive(true);
    const uint64_t meshes = renderer->Resources().MeshUploads();
    Frame();
    EXPECT_EQ(renderer->Resources().MeshUploads(), meshes + 1);
    for (int i = 0; i < 2; ++i) Frame();
    const long long trianglesOutOfView = renderer->LastFrame().Triangles;
    late->GetTransform().SetPosition({0.5f, 0, 0});
    const uint64_t before = AllocationCount();
    Frame();
    EXPECT_EQ(AllocationCount() - before, 0u);
    EXPECT_EQ(renderer->Resources().MeshUploads(), meshes + 1);
    EXPECT_GT(renderer->LastFrame().Triangles, trianglesOutOfView);  // it is drawn now
}

TEST_F(GLRendererTest, AnEmptyMeshSwitchedOnAfterTheWarmUpGoesUpAtOnceNotWhenItFills) {
    // A star's sparkles: switched on empty during play, their first particles come frames later.
    AddCamera({0, 0, -3}, nullptr);
    auto red = MakeMaterial("lit", RED);
    AddCube({0, 0, 0}, Vec3::One() * 0.2f, red);
    MeshDrawer* late = AddMesh(Mesh::Cylinder(7), {0.5f, 0, 0}, Quat::Identity(), Vec3::One() * 0.3f, red);
    late->GetObject().SetActive(false);
    scene->CreateObject("Sun")->AddComponent<Light>();
    scene->Frame().StartPhase();
    renderer->WarmUp();
    for (int i = 0; i < 3; ++i) Frame();

    const std::shared_ptr<Mesh> shape = Mesh::Cube();
    auto sparkles = std::make_shared<Mesh>();
    sparkles->MutableVertices().reserve(shape->Vertices().size());
    sparkles->MutableNormals().reserve(shape->Vertices().size());
    sparkles->MutableUVs().reserve(shape->Vertices().size());
    sparkles->MutableColors().reserve(shape->Vertices().size());
    sparkles->MutableTriangles().reserve(shape->Triangles().size());
    late->GetObject().FindComponent<MeshFilter>()->Geometry = sparkles;
    late->GetObject().SetActive(true);
    const uint64_t meshes = renderer->Resources().MeshUploads();
    Frame();
    EXPECT_EQ(renderer->Resources().MeshUploads(), meshes + 1) << "it goes up with the frame that switches it on";
    Frame();
    sparkles->MutableVertices() = shape->Vertices();
    sparkles->MutableNormals() = shape->Normals();
    sparkles->MutableUVs() = shape->UVs();
    sparkles->MutableColors().assign(shape->Vertices().size(), Rgba::White());
    sparkles->MutableTriangles() = shape->Triangles();
    sparkles->MarkChanged();
    const uint64_t before = AllocationCount();
    Frame();
    EXPECT_EQ(AllocationCount() - before, 0u);
    EXPECT_GT(renderer->LastFrame().Triangles, 2);  // drawn now
}

TEST_F(GLRendererTest, AfterTheWarmUpEachCameraDrawsTheLayersItSeesWithoutAllocating) {
    // The game's pair: a post-processed camera on the screen that sees everything but one layer, and
    // a camera that draws just that layer into a texture without depth. Both objects stand out of view
    // during the warm-up; the warm-up has to have prepared each for the camera that will draw it.
    constexpr int FIELD_LAYER = 13;
    auto fieldTexture = std::make_shared<RenderTexture>(SIZE, SIZE, false);
    Camera* field = AddCamera({0, 0, -3}, fieldTexture);
    field->CullingMask = 1 << FIELD_LAYER;
    Camera* main = AddCamera({0, 0, -3}, nullptr);
    main->CullingMask = ~(1 << FIELD_LAYER);
    main->Depth = 1;
    main->GetObject().AddComponent<MirrorPass>();
    MeshDrawer* seen = AddCube({100, 0, 0}, Vec3::One(), MakeMaterial("lit", RED));
    MeshDrawer* fieldOnly = AddCube({100, 0, 0}, Vec3::One(), MakeMaterial("unlit", GREEN), FIELD_LAYER);
    scene->CreateObject("Sun")->AddComponent<Light>();
    scene->Frame().StartPhase();

    renderer->WarmUp();
    for (int i = 0; i < 3; ++i) Frame();
    seen->GetTransform().SetPosition({0, 0, 0});
    fieldOnly->GetTransform().SetPosition({0, 0, 0});
    const uint64_t before = AllocationCount();
    Frame();
    EXPECT_EQ(AllocationCount() - before, 0u);
    // Each camera drew its own object and not the other's.
    EXPECT_TRUE(NearRgb(fieldTexture->GetPixel(SIZE / 2, SIZE / 2), GREEN));
    std::shared_ptr<ImageTexture> shot = renderer->ReadScreen();
    EXPECT_FALSE(NearRgb(shot->GetPixel(SIZE / 2, SIZE / 2), GREEN));
    EXPECT_FALSE(NearRgb(shot->GetPixel(SIZE / 2, SIZE / 2), BACKGROUND));
}

}  // namespace
}  // namespace mf
