// The character: turning, coasting, the walk parameter, the ground clamp, the saw scale rules and
// mounting the vehicle.
#include "game/player/CharacterControll.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "CharacterRig.h"
#include "engine/audio/AudioSource.h"
#include "engine/data/AssetStore.h"
#include "game/GameTypes.h"
#include "game/core/GameEventListener.h"
#include "tests/support/AllocationCounter.h"

namespace mf {
namespace {

using test::CharacterRig;
using test::ExpectSameRotation;
using test::FieldRig;
using test::STEP_DT;

// Drives a CharacterControll frame by frame and compares facing, reported speed, walk parameter,
// position and saw scales with values worked out from the designer settings. The Character tests
// steer it through CharacterRig; the GrowingSaws tests use FieldRig, where the share of grass left
// is given for each frame. Start-up has to come first, because it clears the steered direction and
// fixes the grass share that growth is counted from. The last test loads the component from a
// scene file written to disk and checks that its fields and bindings took effect.
class Character : public ::testing::Test, protected CharacterRig {};
class GrowingSaws : public ::testing::Test, protected FieldRig {};

// The factor applies to x and z alone; y is the saw's thickness and must keep its default whatever
// the scale.
void ExpectSawScale(const SceneObject* saw, Vec3 defaults, float factor, const std::string& what) {
    Vec3 s = saw->GetTransform().LocalScale();
    EXPECT_NEAR(s.x, defaults.x * factor, 1e-5f) << what;
    EXPECT_FLOAT_EQ(s.y, defaults.y) << what;
    EXPECT_NEAR(s.z, defaults.z * factor, 1e-5f) << what;
}

TEST_F(Character, WithoutInputItNeitherTurnsNorMovesAndTheWalkRests) {
    body->GetTransform().SetPositionAndRotation({3, 0, -2}, Quat::Euler(0, 30, 0));
    character->TargetDirection = {1, 0, 0};  // start-up clears whatever scene data left here
    // A value other than 0, so the check below shows that the walk parameter was really written
    // and not just left alone.
    animator->SetParameter("Speed", 0.7f);
    for (int i = 0; i < 10; ++i) scene.Frame().Run(STEP_DT);
    EXPECT_EQ(character->TargetDirection, Vec3::Zero());
    EXPECT_EQ(character->Speed(), 0.0f);
    EXPECT_EQ(AnimatorSpeed(), 0.0f);
    EXPECT_EQ(body->GetTransform().Position(), Vec3(3, 0, -2));
    ExpectSameRotation(Facing(), Quat::Euler(0, 30, 0), 0.01f, "facing");
}

// The expected facing is a normalized blend from no rotation to the target by rate x frame time.
// The case straight behind is the half turn, where neither way round is shorter.
TEST_F(Character, TurnsPartWayTowardsTheTargetEachFrame) {
    struct Case {
        const char* what;
        Vec3 direction;
        bool mowing;
        float factor;  // share of the turn expected in one frame
    };
    const Case cases[] = {
        {"right, walking", {1, 0, 0}, false, PARAMS.NormalRotationSpeed * STEP_DT},
        {"right, mowing", {1, 0, 0}, true, PARAMS.MowingRotationSpeed * STEP_DT},
        {"back left, walking", {-0.6f, 0, -0.8f}, false, PARAMS.NormalRotationSpeed * STEP_DT},
        {"straight behind, walking", {0, 0, -1}, false, PARAMS.NormalRotationSpeed * STEP_DT},
    };
    Start();
    for (const Case& c : cases) {
        // Back to no rotation, so that the share turned is measured from the same start in each
        // case.
        body->GetTransform().SetRotation(Quat::Identity());
        character->IsMowing = c.mowing;
        Steer(c.direction);
        ExpectSameRotation(Facing(), Nlerp(Quat::Identity(), Quat::LookRotation(c.direction), c.factor), 0.01f, c.what);
        EXPECT_FLOAT_EQ(character->Speed(), 1.0f) << c.what;
    }
}

// A rate of 1000 times the 0.02 s frame gives a share of 20. It has to be held at 1, or the turn
// would overshoot the target.
TEST_F(Character, ATurnRateBeyondOneFrameFacesTheTargetAtOnce) {
    Designer<MovmentParams>("_movmentParams").NormalRotationSpeed = 1000;
    Start();
    Steer({-1, 0, 1});
    ExpectSameRotation(Facing(), Quat::LookRotation(Vec3(-1, 0, 1).Normalized()), 0.01f, "facing");
}

TEST_F(Character, KeepsTurningUntilItFacesTheSteeredDirection) {
    Start();
    const Vec3 direction = Vec3(1, 0, -1).Normalized();
    // No angle between two directions exceeds 180, so the first frame passes the comparison; from
    // then on a frame may not turn the character away from its target.
    float lastAngle = 180;
    for (int i = 0; i < 200; ++i) {
        Steer(direction);
        float angle = Angle(body->GetTransform().Forward(), direction);
        ASSERT_LE(angle, lastAngle + 1e-3f) << "frame " << i;
        lastAngle = angle;
    }
    EXPECT_LT(lastAngle, 0.1f);
    // The turning must stay about the vertical; a tilt building up over 200 frames would show
    // here.
    EXPECT_NEAR(body->GetTransform().Up().y, 1.0f, 1e-5f);
}

// The cutoff for turning lies between 9e-6 and 2e-5. Speed() has no such cutoff and reports the
// length as it is.
TEST_F(Character, ADirectionTooShortToMeanAnythingIsIgnoredButStillReported) {
    struct Case {
        float length;
        bool turns;
    };
    const Case cases[] = {{0.0f, false}, {1e-6f, false}, {9e-6f, false}, {2e-5f, true}, {0.5f, true}};
    Start();
    for (const Case& c : cases) {
        body->GetTransform().SetRotation(Quat::Identity());
        character->TargetDirection = {c.length, 0, 0};
        scene.Frame().Run(STEP_DT);
        EXPECT_FLOAT_EQ(character->Speed(), c.length) << c.length;
        EXPECT_EQ(Angle(Facing(), Quat::Identity()) > 0.01f, c.turns) << c.length;
    }
}

// A frame multiplies the direction by 1 - stopAcceleration x dt, held at 0 from below. With 10
// that is 0.8; with 400 it would be -7, which would throw the direction backwards, so the result
// is 0. With 0 the direction does not fade.
TEST_F(Character, LetGoTheDirectionKeepsItsHeadingAndDiesAway) {
    struct Case {
        float stopAcceleration;
        float perFrame;  // the factor left after each frame
    };
    const Case cases[] = {{1, 1 - STEP_DT}, {10, 1 - 10 * STEP_DT}, {50, 0}, {400, 0}, {0, 1}};
    Start();
    for (const Case& c : cases) {
        // Changed after Start(), which works because the stop rate is read again as frames run.
        Designer<float>("_stopAcceleration") = c.stopAcceleration;
        Steer({0, 0, 1});
        // The frame run by Steer() already fades the direction once: with a rate of 10 it is 0.8
        // here and 0.64 after the first pass of the loop.
        float expected = c.perFrame;
        EXPECT_NEAR(character->TargetDirection.z, expected, 1e-6f) << c.stopAcceleration;
        for (int i = 0; i < 5; ++i) {
            float before = character->TargetDirection.Length();
            scene.Frame().Run(STEP_DT);
            // Speed is what the frame started with; the walk follows it as the character coasts.
            EXPECT_NEAR(character->Speed(), before, 1e-6f) << c.stopAcceleration;
            EXPECT_NEAR(AnimatorSpeed(), before, 1e-6f) << c.stopAcceleration;
            expected *= c.perFrame;
            EXPECT_NEAR(character->TargetDirection.z, expected, 1e-5f) << c.stopAcceleration;
            EXPECT_EQ(character->TargetDirection.x, 0.0f);
        }
    }
}

// Heights above, below and barely off the plane are all set to exactly 0, with x and z untouched;
// the comparison allows no tolerance.
TEST_F(Character, IsPutBackOnTheGroundPlaneInTheSameFrame) {
    const Vec3 starts[] = {{2, 1.5f, -4}, {-7, -0.25f, 3}, {0, 1e-4f, 0}};
    Start();
    for (Vec3 start : starts) {
        body->GetTransform().SetPosition(start);
        scene.Frame().Run(STEP_DT);
        EXPECT_EQ(body->GetTransform().Position(), Vec3(start.x, 0, start.z));
    }
}

// Five shrinks take 2.0 to 1.5. Thirteen would reach 0.7, but the value stops at 1.
TEST_F(Character, ShrinkingTakesATenthOffButNeverGoesBelowOne) {
    struct Case {
        int shrinks;
        float expected;
    };
    const Case cases[] = {{0, 2.0f}, {1, 1.9f}, {5, 1.5f}, {10, 1.0f}, {13, 1.0f}};
    Start();
    for (const Case& c : cases) {
        // Mounting and dismounting puts the scale back to 2.0, so a case does not start from what
        // the one before it left.
        character->OnMountGrassCutter(true);
        character->OnMountGrassCutter(false);  // dismounting hands out the largest saw
        for (int i = 0; i < c.shrinks; ++i) character->OnSawShrink();
        EXPECT_NEAR(character->GetSawScaleValue(), c.expected, 1e-5f) << c.shrinks;
    }
}

// OnSawShrink() changes the value at once, but the saw objects take it over in the next frame.
// Code that reads their transforms in between still sees the old size.
TEST_F(Character, TheSawsTakeANewScaleOnTheNextFrameAndKeepTheirThickness) {
    Start();
    ExpectSawScale(footSaw, FOOT_SAW_SCALE, 1.0f, "at start");
    ExpectSawScale(vehicleSaw, VEHICLE_SAW_SCALE, 1.0f, "at start");
    character->OnMountGrassCutter(false);
    character->OnSawShrink();
    ExpectSawScale(footSaw, FOOT_SAW_SCALE, 1.0f, "before the frame");
    scene.Frame().Run(STEP_DT);
    ExpectSawScale(footSaw, FOOT_SAW_SCALE, 1.9f, "after the frame");
    ExpectSawScale(vehicleSaw, VEHICLE_SAW_SCALE, 1.9f, "after the frame");
}

// No frame runs between the calls and the checks: the swap happens inside OnMountGrassCutter()
// itself.
TEST_F(Character, MountingSwapsTheCutterForTheVehicleAndDismountingSwapsBack) {
    Start();
    character->OnMountGrassCutter(true);
    EXPECT_TRUE(character->IsMount);
    EXPECT_FALSE(footCutter->ActiveSelf());
    EXPECT_TRUE(vehicle->ActiveSelf());
    EXPECT_FALSE(footSaw->ActiveSelf());
    character->OnMountGrassCutter(false);
    EXPECT_FALSE(character->IsMount);
    EXPECT_TRUE(footCutter->ActiveSelf());
    EXPECT_FALSE(vehicle->ActiveSelf());
    EXPECT_TRUE(footSaw->ActiveSelf());
    EXPECT_FLOAT_EQ(character->GetSawScaleValue(), 2.0f);
}

// The order of the cases matters. The mounted ones come first, so the two on foot also show that
// the vehicle's rate did not stay in the designer's parameters.
TEST_F(Character, MountedItTurnsAtTheVehicleRateWhetherMowingOrNot) {
    struct Case {
        bool mount;
        bool mowing;
        float factor;
    };
    const Case cases[] = {
        {true, false, CharacterControll::MOUNT_ROTATION_SPEED * STEP_DT},
        {true, true, CharacterControll::MOUNT_ROTATION_SPEED * STEP_DT},
        {false, false, PARAMS.NormalRotationSpeed * STEP_DT},  // dismounting restores the designer's values
        {false, true, PARAMS.MowingRotationSpeed * STEP_DT},
    };
    Start();
    for (const Case& c : cases) {
        character->OnMountGrassCutter(c.mount);
        character->IsMowing = c.mowing;
        body->GetTransform().SetRotation(Quat::Identity());
        Steer({1, 0, 0});
        ExpectSameRotation(Facing(), Nlerp(Quat::Identity(), Quat::LookRotation({1, 0, 0}), c.factor), 0.01f,
                           std::string(c.mount ? "mounted" : "on foot") + (c.mowing ? ", mowing" : ""));
    }
}

// Speed() goes on reporting the steered length while mounted; it is the animator's parameter that
// is held at 0.
TEST_F(Character, TheWalkRestsWhileMountedEvenAtFullSpeed) {
    Start();
    character->OnMountGrassCutter(true);
    Steer({0, 0, 1});
    EXPECT_FLOAT_EQ(character->Speed(), 1.0f);
    EXPECT_EQ(AnimatorSpeed(), 0.0f);
    character->OnMountGrassCutter(false);
    Steer({0, 0, 1});
    EXPECT_FLOAT_EQ(AnimatorSpeed(), 1.0f);
}

TEST_F(Character, RespondsToTheBoosterAndShrinkChannels) {
    auto booster = std::make_shared<BoolEvent>();
    auto shrink = std::make_shared<VoidEvent>();
    SceneObject* wiring = scene.CreateObject("Wiring");
    // Kept off until both listeners have their channel and binding, so that they come on fully set
    // up.
    wiring->SetActive(false);
    const TypeInfo& type = TypeOf<CharacterControll>();
    auto* onBooster = wiring->AddComponent<BoolListener>();
    onBooster->SetGameEvent(booster);
    // The method is looked up by its name as text, so renaming it breaks this binding at run time
    // and not at compile time.
    onBooster->EventResponse().Bindings.push_back({body, &type, type.FindMethod("OnMountGrassCutter"), false, {}});
    auto* onShrink = wiring->AddComponent<VoidListener>();
    onShrink->SetGameEvent(shrink);
    onShrink->EventResponse().Bindings.push_back({body, &type, type.FindMethod("OnSawShrink"), false, {}});
    wiring->SetActive(true);
    Start();

    booster->Raise(true);
    EXPECT_TRUE(character->IsMount);
    EXPECT_TRUE(vehicle->ActiveSelf());
    booster->Raise(false);
    EXPECT_FALSE(character->IsMount);
    // The dismount just before left the scale at 2.0, so one shrink gives 1.9.
    shrink->Raise();
    EXPECT_NEAR(character->GetSawScaleValue(), 1.9f, 1e-6f);
}

TEST_F(Character, SteadyPlayAllocatesNothingPerFrame) {
    Start();
    Steer({1, 0, 0});  // the walk parameter is made on its first write
    // Counting starts after start-up and the first steered frame, which may allocate. The walking,
    // mounted and coasting frames that follow, and the calls between them, must add nothing.
    test::AllocationCounter counter;
    for (int i = 0; i < 50; ++i) Steer({std::cos(i * 0.1f), 0, std::sin(i * 0.1f)});
    character->OnMountGrassCutter(true);
    for (int i = 0; i < 50; ++i) Steer({0, 0, 1});
    character->OnMountGrassCutter(false);
    character->OnSawShrink();
    for (int i = 0; i < 50; ++i) scene.Frame().Run(STEP_DT);
    EXPECT_EQ(counter.Count(), 0u);
}

// A frame adds (grass share before - grass share now) x rate x dt, with dt 0.02. At rate 50, a
// drop from 1 to 0.5 adds 0.5 x 50 x 0.02 = 0.5.
TEST(GrowingSawsTable, GrowWithTheShareOfGrassCutEachFrameTimesFrameTime) {
    struct Case {
        const char* what;
        float sawScaleSpeed;
        std::vector<float> grassLeft;  // one entry per frame after the start
        float expected;
    };
    // In the last case the share goes 0.8, 1.0, 0.9. The rise adds nothing but becomes the new
    // starting point, so the drop to 0.9 adds 0.1 again and the total is 1.3.
    const Case cases[] = {
        {"nothing cut", 50, {1, 1, 1}, 1.0f},
        {"half the field at rate 1", 1, {0.5f}, 1.0f + 0.5f * STEP_DT},
        {"half the field at rate 50", 50, {0.5f}, 1.5f},
        {"a little each frame", 50, {0.9f, 0.8f, 0.7f}, 1.3f},
        {"the whole field at once grows by at most rate x dt", 10, {0.0f}, 1.0f + 10 * STEP_DT},
        {"never beyond 2", 100, {0.5f, 0.0f}, 2.0f},
        {"grass coming back never shrinks the saws", 50, {0.8f, 1.0f, 0.9f}, 1.3f},
    };
    for (const Case& c : cases) {
        // A fresh rig for each case, so the scale starts from 1 again.
        FieldRig rig;
        rig.StartWithGrassLeft(1, c.sawScaleSpeed);
        for (float g : c.grassLeft) rig.FrameWithGrassLeft(g);
        EXPECT_NEAR(rig.character->GetSawScaleValue(), c.expected, 1e-5f) << c.what;
        ExpectSawScale(rig.footSaw, CharacterRig::FOOT_SAW_SCALE, c.expected, c.what);
    }
}

// Starting at 0.6, the drop to 0.5 counts as 0.1 and gives 1.1. Measured from a full field it
// would count as 0.5 and give 1.5.
TEST_F(GrowingSaws, CountFromTheGrassLeftWhenTheCharacterStarted) {
    StartWithGrassLeft(0.6f, 50);
    EXPECT_FLOAT_EQ(character->GetSawScaleValue(), 1.0f);
    FrameWithGrassLeft(0.5f);
    EXPECT_NEAR(character->GetSawScaleValue(), 1.0f + 0.1f * 50 * STEP_DT, 1e-5f);
}

// Mowing the first field adds 1 x 20 x 0.02 = 0.4. The jump from 0 to 1 on changing fields adds
// nothing, and the next drop of 0.1 adds 0.04 to reach 1.44.
TEST_F(GrowingSaws, FollowTheFieldThatIsCurrentNow) {
    StartWithGrassLeft(1, 20);
    FrameWithGrassLeft(0.0f);  // the first field is mowed
    const float mowed = character->GetSawScaleValue();
    ASSERT_NEAR(mowed, 1.4f, 1e-5f);
    manager->CurrentFieldIndex = 1;  // and the next one starts, full of grass
    FrameWithGrassLeft(1.0f);
    EXPECT_FLOAT_EQ(character->GetSawScaleValue(), mowed);
    FrameWithGrassLeft(0.9f);
    EXPECT_NEAR(character->GetSawScaleValue(), mowed + 0.1f * 20 * STEP_DT, 1e-5f);
}

// The saws stand at 1.1 when the character mounts. The grass then falls from 0.9 to 0.2 without
// adding to them, and the vehicle's saw carries the same 1.1.
TEST_F(GrowingSaws, HoldStillWhileMountedAndDismountingHandsOutTheLargest) {
    StartWithGrassLeft(1, 50);
    FrameWithGrassLeft(0.9f);
    const float before = character->GetSawScaleValue();
    character->OnMountGrassCutter(true);
    FrameWithGrassLeft(0.5f);
    FrameWithGrassLeft(0.2f);
    EXPECT_FLOAT_EQ(character->GetSawScaleValue(), before);
    ExpectSawScale(vehicleSaw, VEHICLE_SAW_SCALE, before, "mounted");
    character->OnMountGrassCutter(false);
    // The grass share is unchanged in this frame, so the 2.0 comes from the dismount and not from
    // growth.
    FrameWithGrassLeft(0.2f);
    EXPECT_FLOAT_EQ(character->GetSawScaleValue(), 2.0f);
    ExpectSawScale(footSaw, FOOT_SAW_SCALE, 2.0f, "dismounted");
}

// The scale is 1 + 0.5 x 5 x 0.02 = 1.05, so a full shrink of 0.1 would give 0.95; it stops at 1,
// and a second hit changes nothing.
TEST_F(GrowingSaws, AHitJustAboveTheStartingSizeStopsAtIt) {
    StartWithGrassLeft(1, 5);
    FrameWithGrassLeft(0.5f);
    ASSERT_NEAR(character->GetSawScaleValue(), 1.05f, 1e-5f);
    character->OnSawShrink();
    EXPECT_FLOAT_EQ(character->GetSawScaleValue(), 1.0f);
    character->OnSawShrink();
    EXPECT_FLOAT_EQ(character->GetSawScaleValue(), 1.0f);
}

TEST_F(GrowingSaws, MowingAllocatesNothingPerFrame) {
    StartWithGrassLeft(1, 5);
    test::AllocationCounter counter;
    // The share falls from 1.0 to 0.01, which adds 0.099 in all. The scale stays far below its
    // limit of 2, so the saws are still growing in the last frame.
    for (int i = 0; i < 100; ++i) FrameWithGrassLeft(1.0f - i * 0.01f);
    EXPECT_EQ(counter.Count(), 0u);
    // Makes sure the frames really grew the saws; a count of 0 would mean little if nothing had
    // happened.
    EXPECT_GT(character->GetSawScaleValue(), 1.0f);
}

TEST(CharacterSceneData, DesignerValuesAndWiringComeFromTheSceneFile) {
    namespace fs = std::filesystem;
    // The scene file names its components as text, so the types must be registered before it is
    // loaded.
    RegisterGameTypes();
    fs::path root = fs::temp_directory_path() / ("mowfield-character-" + std::to_string(::getpid()));
    fs::create_directories(root / "channels");
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before the store reads it.
    std::ofstream(root / "channels/booster.json") << R"({"type": "BoolEvent"})";
    std::ofstream(root / "scene.json") << R"({"objects": [
        {"id": "hero", "components": [
            {"type": "Animator"},
            {"type": "AudioSource", "fields": {"PlayWhenEnabled": false}},
            {"type": "CharacterControll", "fields": {
                "AudioSource": "hero",
                "_movmentParams": {"NormalRotationSpeed": 10, "MowingRotationSpeed": 1,
                                   "NormalSpeedFactor": 6, "MowingSpeedFactor": 3},
                "_stopAcceleration": 50, "_sawScaleSpeed": 4,
                "_grassCutters": ["foot", "car"], "_saws": ["saw"]}},
            {"type": "BoolListener", "fields": {"gameEvent": "channels/booster.json",
             "eventResponse": [{"target": "hero", "component": "CharacterControll", "method": "OnMountGrassCutter"}]}}],
         "children": [
            {"id": "foot", "name": "foot", "children": [{"id": "saw", "name": "saw", "scale": [2, 1, 2]}]},
            {"id": "car", "name": "car", "active": false}]}
    ]})";
    {
        AssetStore store(root);
        Scene scene;
        store.LoadScene(scene, root / "scene.json");
        SceneObject* hero = scene.Root(0);
        auto* character = hero->FindComponent<CharacterControll>();
        ASSERT_NE(character->AudioSource.Get(), nullptr);
        // The file gives the object id "hero", and the field ends up pointing at the AudioSource
        // component on that object.
        EXPECT_EQ(character->AudioSource.Get(), hero->FindComponent<AudioSource>());
        // This frame has to pass before steering, because start-up would clear a direction set
        // earlier.
        scene.Frame().Run(STEP_DT);
        character->TargetDirection = {1, 0, 0};
        scene.Frame().Run(STEP_DT);
        ExpectSameRotation(hero->GetTransform().Rotation(),
                           Nlerp(Quat::Identity(), Quat::LookRotation({1, 0, 0}), 10 * STEP_DT), 0.01f,
                           "designer turn rate");
        // A stop rate of 50 x 0.02 s is 1, so the whole direction is gone after a single frame.
        EXPECT_EQ(character->TargetDirection, Vec3::Zero()) << "designer stop rate";

        // Loading the path again has to yield the channel the scene's listener is registered on,
        // or the raise would not reach the character.
        store.Load<BoolEvent>("channels/booster.json")->Raise(true);
        EXPECT_FALSE(hero->Find("foot")->ActiveSelf());
        EXPECT_TRUE(hero->Find("car")->ActiveSelf());
        // ActiveSelf() looks at the saw's own switch, so the saw was turned off itself and is not
        // just hidden by its parent.
        EXPECT_FALSE(hero->Find("foot/saw")->ActiveSelf());
    }
    // Runs after the block above has destroyed the scene and then the store, so neither is still
    // using the folder.
    fs::remove_all(root);
}

}  // namespace
}  // namespace mf
