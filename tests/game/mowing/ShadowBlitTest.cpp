// The grass alpha and shadow pass: what it binds to the field's materials, that the alpha texture is
// the blade array pixel for pixel, and when it refreshes.
#include "game/mowing/ShadowBlit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "MowingFixture.h"
#include "engine/render/MeshDrawer.h"
#include "game/field/GrassGround.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/FixedStep.h"

namespace mf {
namespace {

using test::Blade;
using test::FieldOf;

using test::STEP_DT;

// Gives each test a grown field with a pass that is wired but not yet set up, so a test can change
// the blades or the scene before it calls Setup. The shadow drawer starts switched off, which lets
// a test see whether Setup switched it on.
class ShadowPass : public ::testing::Test {
protected:
    ShadowPass() : field(test::MakeField(scene)) {
        blit = field.object->AddComponent<ShadowBlit>();
        shadowObject = scene.CreateObject("Shadow", field.object);
        shadow = shadowObject->AddComponent<MeshDrawer>();
        shadow->SetEnabled(false);
        FieldOf<Ref<MeshDrawer>>(*blit, "_shadow") = shadow;
        FieldOf<std::shared_ptr<Material>>(*blit, "_blur") = std::make_shared<Material>();
    }

    // Every pixel against its blade, as 8-bit channels; returns the number of mismatches.
    int MismatchedPixels() const {
        const std::vector<uint8_t>& bytes = blit->GrassAlpha()->Bytes();
        int bad = 0;
        // Blade and pixel share one index, and a pixel takes four bytes in the order r, g, b, a.
        // Blade 129, column 1 of row 1, therefore starts at byte 516, and a channel of 0.6 must be
        // stored as 153.
        for (int i = 0; i < FieldParams::BLADE_COUNT; ++i) {
            const Rgba b = field.Blade(i);
            const float channels[4] = {b.r, b.g, b.b, b.a};
            for (int k = 0; k < 4; ++k)
                if (bytes[static_cast<size_t>(i) * 4 + k] != std::lround(channels[k] * 255.0f)) {
                    ++bad;
                    // One wrong channel is enough, so a pixel counts once however many channels
                    // differ.
                    break;
                }
        }
        return bad;
    }

    // The scene must stay declared before the field: members are initialised in this order, and
    // MakeField needs a live scene.
    Scene scene;
    test::TestField field;
    ShadowBlit* blit = nullptr;
    SceneObject* shadowObject = nullptr;
    MeshDrawer* shadow = nullptr;
};

TEST_F(ShadowPass, SetupBindsTheAlphaAndShadowTexturesAndSwitchesThePassOff) {
    blit->Setup(field.data);

    const ImageTexture& alpha = *blit->GrassAlpha();
    EXPECT_EQ(alpha.Width(), 128);
    EXPECT_EQ(alpha.Height(), 128);
    EXPECT_EQ(alpha.Format(), TextureFormat::ARGB32);
    EXPECT_FALSE(alpha.MipChain());
    EXPECT_EQ(alpha.Filter, FilterMode::Point);
    EXPECT_EQ(alpha.Wrap, WrapMode::Clamp);
    const RenderTexture& shadowTexture = *blit->ShadowTexture();
    EXPECT_EQ(shadowTexture.Width(), 256);
    EXPECT_EQ(shadowTexture.Height(), 256);
    EXPECT_FALSE(shadowTexture.HasDepth());

    const Material& grass = *field.Params().grassMaterial;
    EXPECT_EQ(grass.GetTexture("_MainTex"), blit->GrassAlpha().get());
    EXPECT_EQ(grass.GetTexture("_ShadowMap"), blit->ShadowTexture().get());
    EXPECT_EQ(grass.GetTextureScale("_ShadowMap"), (Vec2{0.8f, 0.8f}));
    EXPECT_EQ(grass.GetTextureOffset("_ShadowMap"), (Vec2{0.09f, 0.09f}));
    EXPECT_EQ(field.Params().shadowMaterial->GetTexture("_MainTex"), blit->ShadowTexture().get());

    EXPECT_EQ(shadow->SharedMaterial(), field.Params().shadowMaterial);
    // With no ground in the field the shadow surface draws the texture itself, so its drawer is
    // on. The pass stays off until a test enables it, yet the alpha texture is already filled,
    // with no frame run.
    EXPECT_TRUE(shadow->Enabled());
    EXPECT_FALSE(blit->Enabled());
    EXPECT_EQ(MismatchedPixels(), 0);
}

TEST_F(ShadowPass, AFieldWithAGroundIsShadedOnTheGroundWhereTheShadowSurfaceLies) {
    // As in the sectors: a 44-unit ground from the field's corner, and a wider shadow surface just
    // above it; the field stands away from the world's origin.
    field.object->GetTransform().SetPosition({120, 0, -40});
    auto placed = [&](const char* name, Vec3 at, float size) {
        SceneObject* o = scene.CreateObject(name, field.object);
        o->GetTransform().SetLocalPosition(at);
        o->GetTransform().SetLocalScale({size, 1, size});
        o->AddComponent<MeshFilter>()->Geometry = Mesh::Quad();
        return o;
    };
    SceneObject* groundObject = placed("Ground", {22, -0.02f, 22}, 44);
    MeshDrawer* ground = groundObject->AddComponent<MeshDrawer>();
    ground->SetSharedMaterial(std::make_shared<Material>());
    // Centred at 20 and 50 wide, the surface runs from -5 to 45 along x and z. A local coordinate
    // therefore falls at (local + 5) / 50 of the shadow texture, which is the value the loop below
    // expects.
    shadowObject->GetTransform().SetLocalPosition({20, 0.01f, 20});
    shadowObject->GetTransform().SetLocalScale({50, 1, 50});
    shadowObject->AddComponent<MeshFilter>()->Geometry = Mesh::Quad();
    FieldOf<Ref<MeshDrawer>>(*field.object->AddComponent<GrassGround>(), "_meshRenderer") = ground;
    field.object->FindComponent<GrassGround>()->Setup(Rgba{0.3f, 0.6f, 0.2f, 1});
    // Set before Setup, which must hand this colour on to the ground as its shadow tint.
    field.Params().shadowMaterial->SetColor("_Color", {0, 0, 0, 0.35f});

    blit->Setup(field.data);

    EXPECT_FALSE(shadow->Enabled()) << "the shadow is not drawn a second time over the ground";
    const Material& g = *ground->SharedMaterial();
    EXPECT_EQ(g.GetTexture("_ShadowMap"), blit->ShadowTexture().get());
    EXPECT_EQ(g.GetColor("_ShadowTint"), (Rgba{0, 0, 0, 0.35f}));
    // A point of the ground reads the shadow texture where the surface would have shown it: the
    // ground's texture coordinates run 0..1 over the 40 units of the field.
    for (const Vec2 local : {Vec2{0, 0}, Vec2{40, 40}, Vec2{13, 31}}) {
        SCOPED_TRACE(testing::Message() << local.x << ", " << local.y);
        // This name hides the fixture's field inside the loop: here it is a texture coordinate.
        // Local (13, 31) gives (0.325, 0.775), which must map to (0.36, 0.72), so the scale comes
        // to 0.8 and the offset to 0.1.
        const Vec2 field{local.x / 40, local.y / 40};
        const Vec2 scale = g.GetTextureScale("_ShadowMap"), offset = g.GetTextureOffset("_ShadowMap");
        EXPECT_NEAR(field.x * scale.x + offset.x, (local.x + 5) / 50, 1e-5f);
        EXPECT_NEAR(field.y * scale.y + offset.y, (local.y + 5) / 50, 1e-5f);
    }
}

TEST_F(ShadowPass, EveryPixelHoldsItsBladeRowByRowFromTheBottom) {
    // Colours that tell columns and rows apart, and a few cut blades.
    for (int r = 0; r < 128; ++r)
        for (int c = 0; c < 128; ++c) field.Blade(Blade(c, r)) = {c / 127.0f, r / 127.0f, (c + r) % 7 / 6.0f, 1};
    // Blade (3, 90) is cut while its mirror (90, 3) stands, so a texture with rows and columns
    // swapped fails. The blades are changed directly in the array before Setup, which reads the
    // whole field.
    for (int i : {Blade(0, 0), Blade(127, 0), Blade(3, 90), Blade(127, 127)}) field.Blade(i).a = 0;

    blit->Setup(field.data);

    EXPECT_EQ(MismatchedPixels(), 0);
    EXPECT_EQ(blit->GrassAlpha()->GetPixel(3, 90).a, 0);
    EXPECT_EQ(blit->GrassAlpha()->GetPixel(90, 3).a, 1);
}

TEST_F(ShadowPass, OnlyAnEnabledPassShowsNewCuts) {
    struct Case {
        const char* name;
        bool enabled;
        float alphaAfterFrame;
    };
    const Case cases[] = {{"current field", true, 0}, {"not current", false, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene caseScene;
        test::TestField f = test::MakeField(caseScene);
        auto* pass = f.object->AddComponent<ShadowBlit>();
        pass->Setup(f.data);
        // This has to follow Setup, which switches the pass off. The cut then comes after the
        // first fill, so only a refresh during the frame can bring its alpha to 0.
        pass->SetEnabled(c.enabled);
        f.Cut(Blade(10, 20));
        caseScene.Frame().Run(STEP_DT);
        EXPECT_EQ(pass->GrassAlpha()->GetPixel(10, 20).a, c.alphaAfterFrame);
        EXPECT_EQ(pass->Enabled(), c.enabled);
    }
}

TEST_F(ShadowPass, ResetShowsTheRegrownFieldAndStaysOff) {
    blit->Setup(field.data);
    blit->SetEnabled(true);
    for (int c = 0; c < 128; ++c) field.Cut(Blade(c, 5));
    scene.Frame().Run(STEP_DT);
    ASSERT_EQ(blit->GrassAlpha()->GetPixel(64, 5).a, 0);

    blit->SetEnabled(false);  // completed
    // The new colour differs from the fixture's, so pixels left over from the old field would
    // count as mismatches even where no blade had been cut.
    field.Regrow({0.8f, 0.2f, 0.2f, 1});
    blit->Reset();

    EXPECT_FALSE(blit->Enabled());
    EXPECT_EQ(MismatchedPixels(), 0);
    EXPECT_EQ(blit->GrassAlpha()->GetPixel(64, 5).a, 1);
    // A further frame shows that Reset leaves nothing behind that would switch the pass on later.
    scene.Frame().Run(STEP_DT);
    EXPECT_FALSE(blit->Enabled());
}

TEST_F(ShadowPass, FramesWithoutCutsRefreshNothingAndCutsMatchAFullRefresh) {
    blit->Setup(field.data);
    blit->SetEnabled(true);
    // This frame uses up any refresh still due after Setup, so the versions noted next must hold
    // through a frame without cuts.
    scene.Frame().Run(STEP_DT);
    const uint32_t alphaVersion = blit->GrassAlpha()->Version();
    const uint32_t shadowVersion = blit->ShadowTexture()->Version();
    scene.Frame().Run(STEP_DT);
    EXPECT_EQ(blit->GrassAlpha()->Version(), alphaVersion);
    EXPECT_EQ(blit->ShadowTexture()->Version(), shadowVersion);

    // Lanes across the field, a few blades a frame, as a mower leaves them.
    for (int frame = 0; frame < 40; ++frame) {
        // Each frame cuts six blades side by side, three columns further on and seven rows up,
        // with the row wrapping at 128. Frame 20 cuts columns 60 to 65 of row 140 - 128 = 12. No
        // row comes twice in 40 frames, so every cut hits a standing blade, 240 in all.
        for (int k = 0; k < 6; ++k) field.Cut(Blade((frame * 3 + k) % 128, (frame * 7) % 128));
        scene.Frame().Run(STEP_DT);
    }
    EXPECT_EQ(MismatchedPixels(), 0);

    // A second pass reads the same, already cut field and builds its shadow in one go. Equal
    // pixels prove that the frame-by-frame updates lost nothing. Its Setup also rebinds the shared
    // materials, so the comparison asks each pass for its own texture.
    Scene fullScene;
    auto* full = fullScene.CreateObject("Full")->AddComponent<ShadowBlit>();
    FieldOf<std::shared_ptr<Material>>(*full, "_blur") = std::make_shared<Material>();
    full->Setup(field.data);
    EXPECT_EQ(blit->ShadowTexture()->Pixels(), full->ShadowTexture()->Pixels());
}

TEST_F(ShadowPass, TheShadowTextureSamplesTheAlphaTextureWithScaleAndOffset) {
    struct Case {
        float scale, offset;
        int shadowX, shadowY;  // a texel of the 256 x 256 shadow
        int bladeC, bladeR;    // the blade it samples: floor(((texel + 0.5) / 256 x scale + offset) x 128)
        int texelsPerBlade;    // how many shadow texels show one blade
    };
    // In the first row texel 20 gives 20.5 / 256 x 128 = 10.25, so blade column 10, and each blade
    // covers 2 x 2 texels. With scale 0.5 and offset 0.25 the shadow shows only blades 32 to 95,
    // each 4 x 4 texels: texel 128 gives 64.125, so column 64.
    const Case cases[] = {
        {1.0f, 0.0f, 20, 41, 10, 20, 4},
        {0.5f, 0.25f, 128, 0, 64, 32, 16},
        {0.5f, 0.25f, 0, 255, 32, 95, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << " offset " << c.offset);
        Scene caseScene;
        test::TestField f = test::MakeField(caseScene);
        auto* pass = f.object->AddComponent<ShadowBlit>();
        // Scale and offset must be in place before Setup, because the shadow is checked right
        // after it with no frame run.
        FieldOf<float>(*pass, "scale") = c.scale;
        FieldOf<float>(*pass, "offset") = c.offset;
        FieldOf<std::shared_ptr<Material>>(*pass, "_blur") = std::make_shared<Material>();
        f.Blade(Blade(c.bladeC, c.bladeR)).a = 0;
        pass->Setup(f.data);
        EXPECT_EQ(pass->ShadowTexture()->GetPixel(c.shadowX, c.shadowY).a, 0);
        int cutTexels = 0;
        // Just one blade is cut, so the number of clear texels is the area that blade covers.
        for (const Rgba& texel : pass->ShadowTexture()->Pixels()) cutTexels += texel.a == 0 ? 1 : 0;
        EXPECT_EQ(cutTexels, c.texelsPerBlade);
    }
}

TEST_F(ShadowPass, RefreshingEveryFrameAllocatesNothing) {
    blit->Setup(field.data);
    blit->SetEnabled(true);
    scene.Frame().Run(STEP_DT);
    // Counting starts after Setup and one full frame, so buffers made on first use are not charged
    // to the steady state.
    test::AllocationCounter counter;
    for (int frame = 0; frame < 10; ++frame) {
        // A new blade of row 0 falls each frame, so every frame has something to refresh. The last
        // check, on blade 9, proves that the work was done and not skipped.
        field.Cut(frame);
        scene.Frame().Run(STEP_DT);
    }
    EXPECT_EQ(counter.Count(), 0u);
    EXPECT_EQ(blit->GrassAlpha()->GetPixel(9, 0).a, 0);
}

}  // namespace
}  // namespace mf
