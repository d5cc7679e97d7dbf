// Copies on the GPU: plain copies with scale and offset, copies through a material's passes, and the
// camera post-process hook.
#include <gtest/gtest.h>

#include "engine/render/Graphics.h"
#include "tests/engine/gl/GLFixture.h"
#include "tests/engine/render/TextureRowUpdates.h"

namespace mf {

// Hands the image on through a material, as the push map's fading does.
class MaterialPass : public Component {
    MF_TYPE(MaterialPass)
public:
    // Not reflected, so it is set in code. It has to be set before the first frame, since
    // OnPostProcess dereferences it.
    std::shared_ptr<Material> material;
    void OnPostProcess(RenderTexture& source, RenderTexture& destination) override {
        Graphics::Blit(source, destination, *material);
    }
};
MF_REFLECT(MaterialPass) {}

namespace {

constexpr Rgba PURE_RED{1, 0, 0, 1};
constexpr Rgba PURE_GREEN{0, 1, 0, 1};

// Left half red, right half green.
std::shared_ptr<ImageTexture> Halves(int size) {
    // Point filtering keeps the border between the halves sharp, so a copied pixel is pure red or
    // pure green and never a blend. Clamping repeats the edge column for reads beyond it.
    auto t = std::make_shared<ImageTexture>(size, size);
    t->Filter = FilterMode::Point;
    t->Wrap = WrapMode::Clamp;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) t->SetPixel(x, y, x < size / 2 ? PURE_RED : PURE_GREEN);
    t->Apply();
    return t;
}

// One white pixel on black at (size / 2, size / 2). Pixels are stored row by row: for size 16 that
// is index 8 * 16 + 8 = 136.
std::shared_ptr<RenderTexture> Dot(int size) {
    auto t = std::make_shared<RenderTexture>(size, size);
    t->Fill(Rgba::Black());
    t->MutablePixels()[static_cast<size_t>(size / 2) * size + size / 2] = Rgba::White();
    return t;
}

using GLBlitTest = GLTest;

TEST_F(GLBlitTest, APlainCopyReproducesTheSourceAndHonoursScaleAndOffset) {
    auto source = Halves(8);
    auto copy = std::make_shared<RenderTexture>(8, 8);
    Graphics::Blit(*source, *copy);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) ASSERT_TRUE(Near(copy->GetPixel(x, y), source->GetPixel(x, y))) << x << ", " << y;

    auto right = std::make_shared<RenderTexture>(8, 8);
    // The source is read at u * scale + offset. Column 0 of 8 has its centre at 1/16, which
    // becomes 0.53 and falls in source column 4, the first green one; column 7 becomes 0.97 and
    // falls in column 7.
    Graphics::Blit(*source, *right, {0.5f, 1}, {0.5f, 0});
    EXPECT_TRUE(Near(right->GetPixel(0, 3), PURE_GREEN));
    EXPECT_TRUE(Near(right->GetPixel(7, 3), PURE_GREEN));
}

TEST_F(GLBlitTest, UploadsOfChangedRowsLeaveTheWholeTextureAsOnTheCpu) {
    // An ASSERT in here leaves only the lambda, so a mismatch ends the comparison of this step and
    // not the test function itself.
    test::RunRowUpdates([](const test::RowUpdate& step, const ImageTexture& source, RenderTexture& copy) {
        for (int y = 0; y < source.Height(); ++y)
            for (int x = 0; x < source.Width(); ++x)
                ASSERT_TRUE(Near(copy.GetPixel(x, y), source.GetPixel(x, y))) << step.name << " at " << x << ", " << y;
    });
}

TEST_F(GLBlitTest, ACopyOntoItselfReadsTheOldContents) {
    auto texture = std::make_shared<RenderTexture>(8, 8);
    texture->Filter = FilterMode::Point;
    Graphics::Blit(*Halves(8), *texture);
    // GL leaves it undefined to read a texture while drawing into it, so the old contents have to
    // be kept apart. Column 0 reads column 4, green, where red stood before; column 7 would read
    // at 1.44 and is held at the green edge.
    Graphics::Blit(*texture, *texture, {1, 1}, {0.5f, 0});  // shift left by half; clamped at the right
    EXPECT_TRUE(Near(texture->GetPixel(0, 0), PURE_GREEN));
    EXPECT_TRUE(Near(texture->GetPixel(7, 0), PURE_GREEN));
}

TEST_F(GLBlitTest, TheBlurSpreadsAlongXInPassZeroAndAlongYInPassOne) {
    const int size = 16, c = size / 2;
    auto dot = Dot(size);
    auto across = std::make_shared<RenderTexture>(size, size);
    auto both = std::make_shared<RenderTexture>(size, size);
    Material blur;
    blur.Shader = "blur";
    blur.SetNumber("_Radius", 1.5f);
    // Pass 0 moves light along x alone: the neighbours left and right match, and the rows above
    // and below stay black.
    Graphics::Blit(*dot, *across, blur, 0);
    EXPECT_LT(across->GetPixel(c, c).r, 0.5f);
    EXPECT_GT(across->GetPixel(c + 1, c).r, 0.05f);
    EXPECT_TRUE(Near(across->GetPixel(c - 1, c), across->GetPixel(c + 1, c)));
    EXPECT_TRUE(Near(across->GetPixel(c, c + 1), Rgba::Black()));
    EXPECT_TRUE(Near(across->GetPixel(c, c - 1), Rgba::Black()));

    // Pass 1 works on the result of pass 0. The diagonal neighbour can only light up when both
    // have run, in either order.
    Graphics::Blit(*across, *both, blur, 1);
    EXPECT_GT(both->GetPixel(c, c + 1).r, 0.02f);
    EXPECT_GT(both->GetPixel(c + 1, c + 1).r, 0.005f);
    EXPECT_LT(both->GetPixel(c, c).r, across->GetPixel(c, c).r);
}

TEST_F(GLBlitTest, APostProcessReceivesTheCameraImageAndWritesTheTarget) {
    auto target = Target();
    Camera* camera = AddCamera({0, 0, -3}, target);
    auto* mirror = camera->GetObject().AddComponent<MirrorPass>();
    AddCube({-1, 0, 0}, {0.5f, 0.5f, 0.5f}, MakeMaterial("unlit", PURE_RED));
    Frame();
    Frame();
    EXPECT_EQ(mirror->calls, 2);
    EXPECT_EQ(mirror->sourceWidth, SIZE);
    EXPECT_EQ(mirror->lastDestination, target.get());
    // At a distance of 3 with a 60 degree view, half the image spans 3 * tan(30°) = 1.73 units
    // over 32 pixels, so one unit is about 18 pixels.
    const int left = SIZE / 2 - 18, right = SIZE / 2 + 18;  // where x = -1 lands, and its mirror image
    EXPECT_TRUE(Near(target->GetPixel(right, SIZE / 2), PURE_RED));
    EXPECT_FALSE(Near(target->GetPixel(left, SIZE / 2), PURE_RED));

    // A disabled pass is skipped: its call count stays at 2 and the cube shows on its unmirrored
    // side again.
    mirror->SetEnabled(false);
    Frame();
    EXPECT_EQ(mirror->calls, 2);
    EXPECT_TRUE(Near(target->GetPixel(left, SIZE / 2), PURE_RED));
}

TEST_F(GLBlitTest, PostProcessesChainAndTheLastOneDrawsTheScreen) {
    Camera* camera = AddCamera({0, 0, -3}, nullptr);
    auto* first = camera->GetObject().AddComponent<MirrorPass>();
    auto* second = camera->GetObject().AddComponent<MirrorPass>();
    AddCube({-1, 0, 0}, {0.5f, 0.5f, 0.5f}, MakeMaterial("unlit", PURE_RED));
    Frame();
    // Only the last pass may write the screen; the one before it draws into a target in between,
    // which the second then reads.
    EXPECT_NE(first->lastDestination, &renderer->ScreenTarget());
    EXPECT_EQ(second->lastDestination, &renderer->ScreenTarget());
    // Mirrored twice: back where it was.
    std::shared_ptr<ImageTexture> shot = renderer->ReadScreen();
    EXPECT_TRUE(Near(shot->GetPixel(scene->Screen().Width / 2 - 18, scene->Screen().Height / 2), PURE_RED));
    EXPECT_FALSE(Near(shot->GetPixel(scene->Screen().Width / 2 + 18, scene->Screen().Height / 2), PURE_RED));
}

TEST_F(GLBlitTest, TheFadingPassWalksANeverClearedTargetBackToGrey) {
    auto pushMap = std::make_shared<RenderTexture>(16, 16);
    pushMap->Fill(Rgba::White());
    // One pixel starts at the grey the others fade towards, to show that the fading stops there.
    pushMap->MutablePixels()[0] = {0.5f, 0.5f, 0.5f, 1};
    // The target is both the last frame's result and this frame's input, so a clear would wipe the
    // fading. With an empty culling mask the camera draws no objects, and only the material
    // changes the pixels.
    Camera* camera = AddCamera({0, 0, -3}, pushMap, CameraClear::Nothing);
    camera->CullingMask = 0;
    auto* fade = camera->GetObject().AddComponent<MaterialPass>();
    fade->material = std::make_shared<Material>();
    fade->material->Shader = "push_fade";
    // The fade is a fixed step per frame, not a share of what is left: 1 becomes 0.96, then 0.92.
    fade->material->SetNumber("_FadeSpeed", 0.04f);
    Frame();
    EXPECT_TRUE(Near(pushMap->GetPixel(8, 8), {0.96f, 0.96f, 0.96f, 1}));
    Frame();
    EXPECT_TRUE(Near(pushMap->GetPixel(8, 8), {0.92f, 0.92f, 0.92f, 1}));
    // Plain subtraction would have brought this pixel to 0.42 after two frames.
    EXPECT_TRUE(Near(pushMap->GetPixel(0, 0), {0.5f, 0.5f, 0.5f, 1}));
}

}  // namespace
}  // namespace mf
