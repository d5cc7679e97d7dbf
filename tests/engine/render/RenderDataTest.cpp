// The CPU side of rendering: texture copies, materials, meshes, cameras and UI rectangles.
#include <gtest/gtest.h>

#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/scene/Scene.h"
#include "engine/ui/UIRect.h"
#include "tests/engine/render/TextureRowUpdates.h"
#include "tests/support/ExpectAssert.h"

namespace mf {
namespace {

// Checks rendering data on the CPU, with no graphics device set: copies between textures, material
// properties, mesh limits and bounds, and the mapping between world, screen and canvas
// coordinates. The texture tests use a gradient whose red and green hold a pixel's own x and y
// over 255, so up to a size of 256 no two pixels match and a copied pixel tells where it was read
// from. Apply comes after the last SetPixel, before the texture is handed out.
std::shared_ptr<ImageTexture> Gradient(int size) {
    auto t = std::make_shared<ImageTexture>(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) t->SetPixel(x, y, {x / 255.0f, y / 255.0f, 0, 1});
    t->Apply();
    return t;
}

TEST(TextureCopies, ACopyHoldsTheSourceAsItWasWhenCopied) {
    auto source = Gradient(4);
    auto copy = std::make_shared<RenderTexture>(4, 4);
    auto second = std::make_shared<RenderTexture>(4, 4);
    Graphics::Blit(*source, *copy);
    // Copying the copy shows that a render texture works as a source too, and that the chain does
    // not lead back to the first image.
    Graphics::Blit(*copy, *second);
    Rgba before = source->GetPixel(1, 2);
    source->SetPixel(1, 2, {1, 1, 1, 1});  // changed after the copies were made
    EXPECT_EQ(copy->GetPixel(1, 2), before);
    EXPECT_EQ(second->GetPixel(1, 2), before);
}

TEST(TextureCopies, CopiesAfterRowChangesShowTheWholeTexture) {
    test::RunRowUpdates([](const test::RowUpdate& step, const ImageTexture& source, RenderTexture& copy) {
        // An ASSERT that fails here leaves the lambda, not the test, so each bad step reports its
        // first wrong pixel and not a whole texture of them.
        for (int y = 0; y < source.Height(); ++y)
            for (int x = 0; x < source.Width(); ++x)
                ASSERT_EQ(copy.GetPixel(x, y), source.GetPixel(x, y)) << step.name << " at " << x << ", " << y;
    });
}

TEST(TextureCopies, ScaleAndOffsetPickTheSampledPart) {
    auto source = Gradient(128);
    auto half = std::make_shared<RenderTexture>(64, 64);
    // the upper-right quarter of the source, at the source's own resolution
    Graphics::Blit(*source, *half, {0.5f, 0.5f}, {0.5f, 0.5f});
    // Offset 0.5 of 128 starts at pixel 64, and scale 0.5 spreads 64 source pixels over 64 target
    // pixels, so x = 63 reads 127 and y = 10 reads 74.
    EXPECT_EQ(half->GetPixel(0, 0), source->GetPixel(64, 64));
    EXPECT_EQ(half->GetPixel(63, 10), source->GetPixel(127, 74));
    auto big = std::make_shared<RenderTexture>(256, 256);
    Graphics::Blit(*source, *big);  // every source pixel twice in each direction
    // Target pixels 200 and 201 both read source pixel 100, and 50 and 51 both read 25; odd
    // coordinates show that the position is rounded down.
    EXPECT_EQ(big->GetPixel(201, 51), source->GetPixel(100, 25));
}

TEST(TextureCopies, MaterialPassesAreNotSimulatedWithoutAGpu) {
    auto source = Gradient(8);
    auto target = std::make_shared<RenderTexture>(8, 8);
    target->Fill({0.2f, 0.2f, 0.2f, 1});
    Material fade;
    Graphics::Blit(*source, *target, fade, 0);
    // The target keeps its fill: a plain copy in place of the skipped pass would have left the
    // gradient here.
    EXPECT_EQ(target->GetPixel(3, 3), (Rgba{0.2f, 0.2f, 0.2f, 1}));
}

TEST(TextureCopies, TemporaryTexturesAreReused) {
    auto a = RenderTexture::Borrow(32, 32);
    RenderTexture* raw = a.get();
    RenderTexture::GiveBack(a);
    // Drops the test's own reference, so the texture lives on only if the pool kept it, and the
    // next request for the same size gets that very object.
    a.reset();
    EXPECT_EQ(RenderTexture::Borrow(32, 32).get(), raw);
}

TEST(Materials, CopiesAreIndependent) {
    Material m;
    m.SetColor("_GrassColor", {1, 0, 0, 1});
    m.SetTextureScale("_MainTex", {2, 2});
    auto copy = m.Copy();
    copy->SetColor("_GrassColor", {0, 1, 0, 1});
    EXPECT_EQ(m.GetColor("_GrassColor"), (Rgba{1, 0, 0, 1}));
    EXPECT_EQ(copy->GetTextureScale("_MainTex"), (Vec2{2, 2}));
    EXPECT_EQ(m.GetVector("_PushPos"), Vec4{});  // unset properties read as zero
}

TEST(Meshes, IndexFormatAndBounds) {
    Mesh m;
    EXPECT_ASSERTION(m.SetVertices(std::vector<Vec3>(Mesh::MAX_VERTICES_16BIT + 1)));
    m.SetVertices({{0, 0, 0}, {2, 0, 0}, {0, 4, 0}, {9, 9, 9}});
    // There are four vertices, so index 7 is refused when the triangles are set, not later when
    // drawing.
    EXPECT_ASSERTION(m.SetTriangles({0, 1, 7}));
    m.SetTriangles({0, 1, 2});
    EXPECT_EQ(m.SubMeshBounds(0).Center, (Vec3{1, 2, 0}));  // the unused vertex is not in it
    EXPECT_EQ(m.Bounds().Max(), (Vec3{9, 9, 9}));
    m.IndexWidth = IndexFormat::UInt32;
    // 70000 vertices are more than a 16-bit index can number, so this passes only because the
    // width was changed first.
    EXPECT_NO_THROW(m.SetVertices(std::vector<Vec3>(70000)));
}

TEST(Cameras, ScreenAndWorldPointsRoundTrip) {
    Scene scene;
    auto* cam = scene.CreateObject("cam")->AddComponent<Camera>();
    // Ten up, ten back and pitched down 45 degrees, the camera looks straight at the world origin,
    // so the test point is in view.
    cam->GetTransform().SetPositionAndRotation({0, 10, -10}, Quat::Euler(45, 0, 0));
    Vec3 world{1, 0, 2};
    Vec3 screen = cam->WorldToScreen(world);
    // z carries the depth and is positive in front of the camera. ScreenToWorld needs it: x and y
    // alone describe a whole ray.
    EXPECT_GT(screen.z, 0);
    Vec3 back = cam->ScreenToWorld(screen);
    EXPECT_NEAR(back.x, world.x, 1e-3f);
    EXPECT_NEAR(back.y, world.y, 1e-3f);
    EXPECT_NEAR(back.z, world.z, 1e-3f);
    // Any point straight ahead lands in the middle of the screen; the distance of 5 does not
    // matter.
    Vec3 centre = cam->WorldToScreen(cam->GetTransform().Position() + cam->GetTransform().Forward() * 5);
    EXPECT_NEAR(centre.x, scene.Screen().Width / 2.0f, 1e-2f);
    EXPECT_NEAR(centre.y, scene.Screen().Height / 2.0f, 1e-2f);
    Ray r = cam->ScreenRay({centre.x, centre.y});
    EXPECT_NEAR(Dot(r.Direction, cam->GetTransform().Forward()), 1, 1e-4f);
}

TEST(UIRects, CornersFollowAnchorsPivotAndCanvasScale) {
    Scene scene;
    SceneObject* canvasObject = scene.CreateObject("canvas");
    auto* canvas = canvasObject->AddComponent<Canvas>();
    canvas->DesignResolution = {640, 360};  // the 1280 x 720 screen is twice that
    SceneObject* counter = scene.CreateObject("counter", canvasObject);
    auto* rect = counter->AddComponent<UIRect>();
    rect->AnchorMin = rect->AnchorMax = {1, 1};  // top right
    rect->Pivot = {1, 1};
    rect->AnchoredPosition = {-10, -10};
    // With both anchors on one point the parent adds nothing to the size, so the rectangle is
    // exactly 100 x 40 canvas units.
    rect->SizeOffset = {100, 40};
    Vec3 c[4];
    rect->GetWorldCorners(c);
    // The pivot is the top-right corner, so that corner sits at (630, 350) in canvas units and
    // (1260, 700) on screen. Taking off 100 x 40 puts the bottom-left at (530, 310), which is
    // (1060, 620).
    EXPECT_NEAR(c[2].x, (640 - 10) * 2.0f, 1e-3f);
    EXPECT_NEAR(c[2].y, (360 - 10) * 2.0f, 1e-3f);
    EXPECT_NEAR(c[0].x, (640 - 110) * 2.0f, 1e-3f);
    EXPECT_NEAR(c[0].y, (360 - 50) * 2.0f, 1e-3f);
    EXPECT_NEAR(c[1].y, c[2].y, 1e-3f);  // bottom-left, top-left, top-right, bottom-right
}

}  // namespace
}  // namespace mf
