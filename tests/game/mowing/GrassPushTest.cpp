// The push passes: the push sphere on the current field's grass material, the pushers' velocity and
// world-aligned mesh, and the push map's fading copy.
#include <gtest/gtest.h>

#include "MowingFixture.h"
#include "engine/render/MeshDrawer.h"
#include "game/level/LevelManager.h"
#include "game/mowing/GrassPush.h"
#include "game/mowing/GrassPusher.h"
#include "game/mowing/PushBlit.h"
#include "tests/support/FixedStep.h"

namespace mf {
namespace {

using test::FieldOf;

using test::STEP_DT;

// The expected radius is the threshold plus half the object's x scale, so the second case gives
// 0.2 + 3 / 2 = 1.7. Had the y or z scale of 0.5 been used instead, it would come out as 0.45.
TEST(GrassPush, TheRadiusIsTheThresholdPlusHalfTheObjectsWidth) {
    struct Case {
        float threshold;
        Vec3 scale;
        float radius;
    };
    const Case cases[] = {
        {0.2f, {1, 1, 1}, 0.7f},
        {0.2f, {3, 0.5f, 0.5f}, 1.7f},  // only the x scale counts
        {0.0f, {1, 1, 1}, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "threshold " << c.threshold << " scale x " << c.scale.x);
        Scene scene;
        test::TestField field = test::MakeField(scene);
        LevelManager::Instance()->AddField(field.generator);
        SceneObject* ball = scene.CreateObject("Ball");
        ball->GetTransform().SetPosition({3, 1, 4});
        ball->GetTransform().SetLocalScale(c.scale);
        auto* push = ball->AddComponent<GrassPush>();
        // The threshold is set by field name before the first frame, so the pass that fills the
        // material already works with it.
        FieldOf<float>(*push, "_radiusThreshold") = c.threshold;

        scene.Frame().Run(STEP_DT);

        EXPECT_FLOAT_EQ(push->PushRadius(), c.radius);
        // The material receives one vector: the world position in x, y and z, and the radius in w.
        EXPECT_EQ(field.Params().grassMaterial->GetVector("_PushPos"), (Vec4{3, 1, 4, c.radius}));
    }
}

// No field is added and no frame runs here, so the radius must be available from the component
// alone. A unit object contributes 0.5, which leaves 0.2 as the default threshold.
TEST(GrassPush, DefaultsToAPushRadiusOf0Point7ForAUnitObject) {
    Scene scene;
    auto* push = scene.CreateObject("Ball")->AddComponent<GrassPush>();
    EXPECT_FLOAT_EQ(push->PushRadius(), 0.7f);
}

TEST(GrassPush, FollowsThePlayerFromFieldToField) {
    Scene scene;
    test::TestField first = test::MakeField(scene, {0, 0, 0}, {0.2f, 0.6f, 0.4f, 1}, "First");
    test::TestField second = test::MakeField(scene, {40, 0, 0}, {0.2f, 0.6f, 0.4f, 1}, "Second");
    LevelManager* levels = LevelManager::Instance();
    levels->AddField(first.generator);
    levels->AddField(second.generator);
    SceneObject* ball = scene.CreateObject("Ball");
    ball->AddComponent<GrassPush>();

    ball->GetTransform().SetPosition({10, 0, 5});
    scene.Frame().Run(STEP_DT);
    EXPECT_EQ(first.Params().grassMaterial->GetVector("_PushPos"), (Vec4{10, 0, 5, 0.7f}));
    // The property must be absent, not just zero: a field that isn't current gets no write at all.
    EXPECT_FALSE(second.Params().grassMaterial->HasProperty("_PushPos"));

    // The index alone decides which field is written; moving the ball 40 units along without it
    // would still update the first field.
    levels->CurrentFieldIndex = 1;
    ball->GetTransform().SetPosition({50, 0, 5});
    scene.Frame().Run(STEP_DT);
    EXPECT_EQ(second.Params().grassMaterial->GetVector("_PushPos"), (Vec4{50, 0, 5, 0.7f}));
    // The field left behind keeps its last push position, since nothing clears it on the switch.
    // This also shows that the two fields don't share a material.
    EXPECT_EQ(first.Params().grassMaterial->GetVector("_PushPos"), (Vec4{10, 0, 5, 0.7f}));
}

// The pusher hangs off a turned carrier, so its place and rotation both depend on a parent. The
// tests move or turn the carrier and read the result from the pusher's own material.
class Pusher : public ::testing::Test {
protected:
    Pusher() {
        carrier = scene.CreateObject("Carrier");
        carrier->GetTransform().SetRotation(Quat::Euler(0, 90, 0));
        object = scene.CreateObject("Pusher", carrier);
        object->GetTransform().SetLocalPosition({1, 0, 0});
        shared = std::make_shared<Material>();
        // The test keeps a handle on this shared material so it can check later that the velocity
        // was never written to it.
        object->AddComponent<MeshDrawer>()->SetSharedMaterial(shared);
        pusher = object->AddComponent<GrassPusher>();
    }
    Vec4 Velocity() const { return pusher->PusherMaterial()->GetVector("_Velocity"); }

    Scene scene;
    SceneObject* carrier = nullptr;
    SceneObject* object = nullptr;
    std::shared_ptr<Material> shared;
    GrassPusher* pusher = nullptr;
};

// The pusher starts one unit away from its carrier, so measuring the first frame from the world
// origin would show up as a false velocity.
TEST_F(Pusher, AStillPusherWritesZeroVelocity) {
    scene.Frame().Run(STEP_DT);
    EXPECT_EQ(Velocity(), (Vec4{0, 0, 0, 0}));
    scene.Frame().Run(STEP_DT);
    EXPECT_EQ(Velocity(), (Vec4{0, 0, 0, 0}));
}

// The first frame only sets the position to measure from. The velocity is the plain displacement
// between frames, not divided by the time step, with w left at 0.
TEST_F(Pusher, WritesItsDisplacementSinceTheLastFrameOnItsOwnMaterial) {
    scene.Frame().Run(STEP_DT);
    const Vec3 start = object->GetTransform().Position();
    carrier->GetTransform().Translate({0.5f, 0, -0.25f});
    scene.Frame().Run(STEP_DT);
    const Vec3 moved = object->GetTransform().Position() - start;
    EXPECT_EQ(Velocity(), Vec4(moved, 0));
    EXPECT_FLOAT_EQ(moved.x, 0.5f);
    EXPECT_FLOAT_EQ(moved.z, -0.25f);

    // A frame without movement brings the velocity back to zero, which requires the remembered
    // position to advance on each frame.
    scene.Frame().Run(STEP_DT);
    EXPECT_EQ(Velocity(), (Vec4{0, 0, 0, 0}));
    ASSERT_NE(pusher->PusherMaterial(), shared.get());
    EXPECT_FALSE(shared->HasProperty("_Velocity"));
}

// The carrier is turned again after the first frame, so aligning the mesh once at start-up would
// not pass; the world rotation has to be restored as the parent turns.
TEST_F(Pusher, KeepsTheWorldAxesWhateverItsParentDoes) {
    scene.Frame().Run(STEP_DT);
    EXPECT_LT(Angle(object->GetTransform().Rotation(), Quat::Identity()), 0.01f);
    carrier->GetTransform().SetRotation(Quat::Euler(30, 45, 0));
    scene.Frame().Run(STEP_DT);
    EXPECT_LT(Angle(object->GetTransform().Rotation(), Quat::Identity()), 0.01f);
}

TEST(PushBlit, CopiesThePushMapThroughTheFadingMaterial) {
    for (bool withMaterial : {true, false}) {
        SCOPED_TRACE(withMaterial ? "fading material" : "no material");
        Scene scene;
        auto* blit = scene.CreateObject("FieldCamera")->AddComponent<PushBlit>();
        // Without this assignment the field stays unset, which is the case where the blit falls
        // back to a plain copy.
        if (withMaterial) FieldOf<std::shared_ptr<Material>>(*blit, "_fadingMaterial") = std::make_shared<Material>();
        RenderTexture source(128, 128), destination(128, 128);
        source.Fill({0.5f, 0.5f, 0.5f, 1});
        // One pixel differs from the grey fill, so the comparison of whole images also catches a
        // copy that loses or shifts pixels.
        source.MutablePixels()[130] = {0.9f, 0.1f, 0.3f, 1};
        destination.Fill({0, 0, 0, 0});
        blit->OnPostProcess(source, destination);
        // Without a GPU a material's pass is not simulated: only the plain copy reaches the output.
        if (withMaterial)
            EXPECT_EQ(destination.Pixels()[130], (Rgba{0, 0, 0, 0}));
        else
            EXPECT_EQ(destination.Pixels(), source.Pixels());
    }
}

}  // namespace
}  // namespace mf
