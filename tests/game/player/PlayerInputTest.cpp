/*
 * Feeds touches, mouse, keys and gamepad values into the input one frame at a time and checks the
 * joystick's place, the character's direction, the field of view and the position of the camera
 * rig. Each test gets a fresh scene from the shared fixture and runs the start-up frame before it
 * acts, apart from the one that only compares stages. Input keeps held fingers, keys and axes from
 * frame to frame, so the looped cases release what they pressed. The character is disabled, so a
 * direction set by a test stays until steering writes over it.
 */
#include <SDL2/SDL_scancode.h>

#include <cmath>

#include "tests/game/player/PlayerInputRig.h"

namespace mf::test {
namespace {

// Screen input (x, y) of unit length becomes the world direction (H * (x + y), 0, H * (y - x)). Up
// the screen gives {H, 0, H}, and the diagonal {H, H} gives {1, 0, 0}.
constexpr float H = 0.70710678f;  // cos 45° = sin 45°
constexpr Vec2 PRESS{400, 300};

using JoyStickTest = PlayerInputRig;

TEST_F(JoyStickTest, StickValueGrowsWithTheDragAndStopsAtTheRimWhereTheKnobStays) {
    // The value is the offset divided by the radius of 100, cut to length 1. The offset {-180,
    // -240} is 300 long, so it shrinks to a third: the knob stops at {-60, -80} and the value is
    // {-0.6, -0.8}. The dead zone is not applied at this level, so {5, 0} still yields 0.05.
    struct Case {
        const char* what;
        Vec2 offset;
        Vec2 value;
        Vec2 knobOffset;
    } cases[] = {
        {"inside the dead zone", {5, 0}, {0.05f, 0}, {5, 0}},
        {"inside, diagonal", {30, -40}, {0.3f, -0.4f}, {30, -40}},
        {"exactly on the rim", {0, 100}, {0, 1}, {0, 100}},
        {"far beyond the rim to the right", {300, 0}, {1, 0}, {100, 0}},
        {"beyond the rim, diagonal", {-180, -240}, {-0.6f, -0.8f}, {-60, -80}},
        {"on the base centre", {0, 0}, {0, 0}, {0, 0}},
    };
    Start();
    for (const Case& c : cases) {
        // The joystick is driven directly, with no touch fed. Switching it on again puts the base
        // back at the press point, so the cases need no release between them.
        joyStick->SwithcOn({PRESS.x, PRESS.y, 0});
        const Vec3 value = joyStick->UpdatePosition({PRESS.x + c.offset.x, PRESS.y + c.offset.y, 0});
        ExpectNear(Vec2{value.x, value.y}, c.value, 1e-4f, c.what);
        EXPECT_EQ(value.z, 0.0f) << c.what;
        ExpectNear(KnobAt(), PRESS + c.knobOffset, 1e-3f, c.what);
        ExpectNear(BaseAt(), PRESS, 1e-3f, c.what);
    }
}

TEST_F(JoyStickTest, RadiusFollowsTheBaseScaleOnScreen) {
    baseRect->GetTransform().SetLocalScale({0.5f, 0.5f, 1});  // a 100-pixel base: radius 50
    Start();
    joyStick->SwithcOn({PRESS.x, PRESS.y, 0});
    // 25 pixels over the scaled radius of 50 give 0.5; the unscaled radius would give 0.25.
    const Vec3 inside = joyStick->UpdatePosition({PRESS.x + 25, PRESS.y, 0});
    EXPECT_NEAR(inside.x, 0.5f, 1e-4f);
    const Vec3 beyond = joyStick->UpdatePosition({PRESS.x + 80, PRESS.y, 0});
    EXPECT_NEAR(beyond.x, 1.0f, 1e-4f);
    ExpectNear(KnobAt(), PRESS + Vec2{50, 0}, 1e-3f, "knob on the scaled rim");
}

TEST_F(JoyStickTest, ShownWhileAPressLastsAndHiddenWhereItWasAfterwards) {
    Start();
    EXPECT_TRUE(JoyStickHidden()) << "hidden until pressed";
    TouchFrame(0, PRESS, TouchPhase::Began);
    EXPECT_TRUE(JoyStickShown());
    ExpectNear(BaseAt(), PRESS, 1e-3f, "base under the finger");
    TouchFrame(0, PRESS + Vec2{40, 0}, TouchPhase::Moved);
    ExpectNear(BaseAt(), PRESS, 1e-3f, "the base stays where the press began");
    ExpectNear(KnobAt(), PRESS + Vec2{40, 0}, 1e-3f, "the knob follows the finger");
    TouchFrame(0, PRESS + Vec2{40, 0}, TouchPhase::Ended);
    // The hidden state is read one frame after the one that reports the end of the touch, so the
    // release frame itself is left unchecked.
    Frame();
    EXPECT_TRUE(JoyStickHidden());
    ExpectNear(BaseAt(), PRESS, 1e-3f, "hidden in place");
}

using PlayerInputTest = PlayerInputRig;

TEST_F(PlayerInputTest, StartsAfterTheLevelManager) {
    // The fixture gives the character to the level manager and not to PlayerInput, so the manager
    // has to start first.
    EXPECT_GT(TypeOf<PlayerInput>().Stage, TypeOf<LevelManager>().Stage);
}

TEST_F(PlayerInputTest, FirstFrameOfAPressPlacesTheBaseAndDoesNotSteer) {
    Start();
    TouchFrame(0, PRESS, TouchPhase::Began);
    // A tolerance of 0 demands that nothing was written, not merely something small.
    ExpectNear(character->TargetDirection, UNSET_DIRECTION, 0, "no direction on the first frame");
    TouchFrame(0, PRESS + Vec2{0, 50}, TouchPhase::Moved);
    ExpectNear(character->TargetDirection, {H, 0, H}, 1e-5f, "steers from the second frame");
}

TEST_F(PlayerInputTest, DragDirectionsTurnBy45DegreesIntoUnitWorldDirections) {
    struct Case {
        const char* what;
        Vec2 drag;
        Vec3 direction;
    } cases[] = {
        {"up the screen", {0, 60}, {H, 0, H}},          {"to the right", {60, 0}, {H, 0, -H}},
        {"down the screen", {0, -60}, {-H, 0, -H}},     {"to the left", {-60, 0}, {-H, 0, H}},
        {"up and right", {60, 60}, {1, 0, 0}},          {"a quarter of the radius up", {0, 25}, {H, 0, H}},
        {"far beyond the rim up", {0, 500}, {H, 0, H}},
    };
    Start();
    for (const Case& c : cases) {
        // Without this reset, a case in which nothing was written could pass on the direction left
        // by the case before.
        character->TargetDirection = UNSET_DIRECTION;
        // Length does not matter once past the dead zone: 25 and 500 pixels up give the same unit
        // vector. The longest drag ends at y 800, beyond the top bar's edge at 720, so the bar
        // does not catch it.
        Drag(PRESS, PRESS + c.drag);
        ExpectNear(character->TargetDirection, c.direction, 1e-5f, c.what);
        EXPECT_NEAR(character->TargetDirection.Length(), 1.0f, 1e-5f) << c.what;
        // The end of the touch and one idle frame let the next case begin as a new press, with the
        // base placed again.
        TouchFrame(0, PRESS + c.drag, TouchPhase::Ended);
        Frame();
    }
}

TEST_F(PlayerInputTest, DragsInsideTheDeadZoneLeaveTheDirectionAlone) {
    const Vec3 before{0.2f, 0, 0.1f};
    // With a radius of 100 these drags are 0.09, 0.1 and about 0.092 long. The second lies on the
    // limit, which still counts as inside, and the third shows that the length is measured and not
    // the sum of both axes.
    const Vec2 drags[] = {{9, 0}, {0, -10}, {6, 7}};
    Start();
    for (Vec2 drag : drags) {
        // This vector is not of unit length, so any direction written by steering would differ
        // from it.
        character->TargetDirection = before;
        Drag(PRESS, PRESS + drag);
        ExpectNear(character->TargetDirection, before, 0, "a short drag writes nothing");
        TouchFrame(0, PRESS + drag, TouchPhase::Ended);
        Frame();
    }
}

TEST_F(PlayerInputTest, ReleasingStopsWritingSoTheDirectionDiesAwayInTheCharacter) {
    Start();
    Drag(PRESS, PRESS + Vec2{0, 60});
    TouchFrame(0, PRESS + Vec2{0, 60}, TouchPhase::Ended);
    Frame();
    // Set after the release, this value would be replaced if the ended drag still steered. The
    // fading itself belongs to the character, which is disabled here, so the value must stay
    // exact.
    character->TargetDirection = {0.3f, 0, 0.3f};
    Frame();
    ExpectNear(character->TargetDirection, {0.3f, 0, 0.3f}, 0, "not written once released");
}

TEST_F(PlayerInputTest, APressOnTheUIDoesNotShowTheJoyStickOrSteer) {
    const Vec2 onBar{600, 650};
    Start();
    Drag(onBar, onBar + Vec2{40, -20});  // still on the bar
    EXPECT_TRUE(JoyStickHidden());
    ExpectNear(character->TargetDirection, UNSET_DIRECTION, 0, "a press on the UI never steers");
}

TEST_F(PlayerInputTest, AFingerMovingOntoTheUIHidesTheJoyStickWhichIsPlacedAnewOutside) {
    Start();
    Drag(PRESS, PRESS + Vec2{0, 60});
    TouchFrame(0, {400, 650}, TouchPhase::Moved);
    EXPECT_TRUE(JoyStickHidden()) << "over the bar";
    const Vec2 back{700, 500};
    // The earlier drag has already written a direction, so it is cleared before the finger comes
    // back. That finger was never lifted: leaving the bar counts as a new press without a Began
    // event.
    character->TargetDirection = UNSET_DIRECTION;
    TouchFrame(0, back, TouchPhase::Moved);
    EXPECT_TRUE(JoyStickShown());
    ExpectNear(BaseAt(), back, 1e-3f, "placed anew at the finger");
    ExpectNear(character->TargetDirection, UNSET_DIRECTION, 0, "a new press gives no direction in its first frame");
}

TEST_F(PlayerInputTest, WithTwoFingersOnlyTheFirstSteers) {
    Start();
    Frame([] {
        Input::FeedTouch(3, PRESS, TouchPhase::Began);
        Input::FeedTouch(7, {900, 200}, TouchPhase::Began);
    });
    // Finger 3 sends no event in this frame but is still down at its starting point, so its offset
    // is zero and no direction is written.
    Frame([] { Input::FeedTouch(7, {900, 400}, TouchPhase::Moved); });
    ExpectNear(character->TargetDirection, UNSET_DIRECTION, 0, "the second finger's drag is ignored");
    // Finger 7 stays 200 pixels above its own start, yet the result follows finger 3 to the right.
    Frame([] { Input::FeedTouch(3, PRESS + Vec2{60, 0}, TouchPhase::Moved); });
    ExpectNear(character->TargetDirection, {H, 0, -H}, 1e-5f, "the first finger steers");
}

TEST_F(PlayerInputTest, MouseSteersWithoutTouchesAndIsIgnoredWhileAnyTouchExists) {
    Start();
    MouseFrame(PRESS, true);
    MouseFrame(PRESS + Vec2{0, 60}, true);
    ExpectNear(character->TargetDirection, {H, 0, H}, 1e-5f, "the held mouse steers");
    MouseFrame(PRESS + Vec2{0, 60}, false);
    Frame();
    EXPECT_TRUE(JoyStickHidden());

    // A finger resting on the bar counts for nothing, yet it still keeps the mouse out.
    character->TargetDirection = UNSET_DIRECTION;
    // This touch is fed once and never ended, so it still exists during both mouse frames that
    // follow.
    Frame([] { Input::FeedTouch(0, {600, 650}, TouchPhase::Began); });
    MouseFrame(PRESS, true);
    MouseFrame(PRESS + Vec2{60, 0}, true);
    EXPECT_TRUE(JoyStickHidden());
    ExpectNear(character->TargetDirection, UNSET_DIRECTION, 0, "mouse ignored while a touch exists");
}

TEST_F(PlayerInputTest, KeysAndGamepadStickSteerThroughTheSameTurnWithoutAPointer) {
    struct Case {
        const char* what;
        int key;
        GamepadAxis axis;
        float value;
        Vec3 direction;
    } cases[] = {
        {"W / stick up", SDL_SCANCODE_W, GamepadAxis::LeftY, 1, {H, 0, H}},
        {"up arrow / stick up", SDL_SCANCODE_UP, GamepadAxis::LeftY, 1, {H, 0, H}},
        {"D / stick right", SDL_SCANCODE_D, GamepadAxis::LeftX, 1, {H, 0, -H}},
        {"left arrow / stick left", SDL_SCANCODE_LEFT, GamepadAxis::LeftX, -1, {-H, 0, H}},
        {"S / stick down", SDL_SCANCODE_S, GamepadAxis::LeftY, -1, {-H, 0, -H}},
    };
    Start();
    for (const Case& c : cases) {
        character->TargetDirection = UNSET_DIRECTION;
        // A key stays down until it is fed as released. The release below keeps it from steering
        // during the gamepad half of the case.
        Frame([&] { Input::FeedKey(c.key, true); });
        ExpectNear(character->TargetDirection, c.direction, 1e-5f, c.what);
        Frame([&] { Input::FeedKey(c.key, false); });

        character->TargetDirection = UNSET_DIRECTION;
        // For this axis a positive value means up, matching the screen's y, so stick and keys
        // share one expected direction.
        Frame([&] { Input::FeedGamepadAxis(static_cast<int>(c.axis), c.value); });
        ExpectNear(character->TargetDirection, c.direction, 1e-5f, c.what);
        Frame([&] { Input::FeedGamepadAxis(static_cast<int>(c.axis), 0); });
    }
}

TEST_F(PlayerInputTest, APointerOverridesTheKeys) {
    Start();
    Frame([] { Input::FeedKey(SDL_SCANCODE_W, true); });
    TouchFrame(0, PRESS, TouchPhase::Began);
    // The key has been held since before the touch, so any direction it wrote is cleared to leave
    // only the drag's frame to be judged.
    character->TargetDirection = UNSET_DIRECTION;
    TouchFrame(0, PRESS + Vec2{60, 0}, TouchPhase::Moved);
    ExpectNear(character->TargetDirection, {H, 0, -H}, 1e-5f, "the drag wins over the held key");
}

// The field of view the routine gives after `Elapsed` seconds of a change from `from` to `to`.
float Smoothed(float from, float to, float elapsed) {
    // u is the share of time left, falling from 1 to 0. Halfway through, u = 0.5 and the cubic
    // gives 0.75 - 0.25 = 0.5, so a change from 65 to 75 stands at 70.
    const float u = (PlayerInput::FIELD_OF_VIEW_CHANGE_TIME - elapsed) / PlayerInput::FIELD_OF_VIEW_CHANGE_TIME;
    // The cubic holds only for u from 0 to 1. At u = -0.5 it would be 1 again and throw the view
    // back to its start.
    if (u <= 0) return to;
    return from + (to - from) * (1 - (3 * u * u - 2 * u * u * u));
}

TEST_F(PlayerInputTest, MountingEasesEveryCameraToTheWideViewIn07Seconds) {
    Start();
    input->OnMountGrassCutter(true);
    EXPECT_FLOAT_EQ(cameras[0]->FieldOfView, 65.0f) << "the first step shows the starting view";
    // Twenty frames are a third of a second, so these comparisons cover the first part of the
    // curve while the view is still moving.
    for (int frame = 1; frame <= 20; ++frame) {
        Frame();
        EXPECT_NEAR(cameras[0]->FieldOfView, Smoothed(65, 75, frame * DT), 1e-3f) << "frame " << frame;
        EXPECT_FLOAT_EQ(cameras[1]->FieldOfView, cameras[0]->FieldOfView) << "frame " << frame;
    }
    // Together with the twenty above this makes 50 frames, about 0.83 seconds, which is past the
    // end of the change.
    for (int frame = 0; frame < 30; ++frame) Frame();
    EXPECT_FLOAT_EQ(cameras[0]->FieldOfView, 75.0f);
    EXPECT_FLOAT_EQ(cameras[1]->FieldOfView, 75.0f);
}

TEST_F(PlayerInputTest, OverlappingViewChangesEndAtTheTargetOfTheLastOne) {
    struct Case {
        const char* what;
        bool first;
        bool second;
        float end;
    } cases[] = {
        {"mount, then dismount midway", true, false, 65},
        {"dismount, then mount midway", false, true, 75},
    };
    Start();
    for (const Case& c : cases) {
        // Each case starts from the view its first change leaves.
        for (Camera* camera : cameras) camera->FieldOfView = c.first ? 65.0f : 75.0f;
        input->OnMountGrassCutter(c.first);
        for (int frame = 0; frame < 20; ++frame) Frame();
        input->OnMountGrassCutter(c.second);
        // Read right after the second call, this must differ from the final view, which shows that
        // the change does not jump to its target.
        float last = cameras[0]->FieldOfView;
        // Sixty frames last one second, longer than a whole change, so the first one has run out
        // too and could not alter the view later.
        for (int frame = 0; frame < 60; ++frame) Frame();
        EXPECT_FLOAT_EQ(cameras[0]->FieldOfView, c.end) << c.what;
        EXPECT_NE(last, c.end) << c.what;
    }
}

TEST_F(PlayerInputTest, CameraFollowKeepsTheStartOffsetLeadsToTheFirstChildAndPullsBack) {
    struct Case {
        const char* what;
        bool mounted;
        float pullBack;
        float cameraSpeed;
    } cases[] = {
        {"on foot: curve at saw scale 1", false, 2.0f, PlayerInput::FOOT_CAMERA_SPEED},
        {"mounted: pulled back by 1", true, 1.0f, PlayerInput::MOUNT_CAMERA_SPEED},
    };
    Start();
    // The offset is {-14, 12, -2}, the gap between rig and character at the start, and it stays
    // part of the target wherever the character moves.
    const Vec3 offset = RIG_START - CHARACTER_START;
    for (const Case& c : cases) {
        // The flag is set by hand together with the mount call, so the character's state and the
        // input's agree before the next frame.
        character->IsMount = c.mounted;
        input->OnMountGrassCutter(c.mounted);
        const Vec3 moved = body->GetTransform().Position() + Vec3{3, 0, -1};
        body->GetTransform().SetPosition(moved);
        // The rig's real position is read for each case, because the second one starts where the
        // first one settled.
        const Vec3 before = rig->GetTransform().Position();
        const Vec3 target =
            moved + HEAD_OFFSET * PlayerInput::LEAD_AT_REST + offset - rig->GetTransform().Forward() * c.pullBack;
        Frame();
        // One frame closes the fraction speed * DT of the gap, so the step shrinks as the rig
        // nears its target.
        ExpectNear(rig->GetTransform().Position(), before + (target - before) * (c.cameraSpeed * DT), 1e-4f, c.what);
        // Since the rig only closes part of the gap each frame, it gets ten more seconds to come
        // within a thousandth.
        for (int frame = 0; frame < 600; ++frame) Frame();
        ExpectNear(rig->GetTransform().Position(), target, 1e-3f, c.what);
        ExpectNear(rig->GetTransform().Rotation() * Vec3::Forward(), Quat::Euler(50, 90, 0) * Vec3::Forward(), 1e-6f,
                   "the rig's rotation is left alone");
    }
}

}  // namespace
}  // namespace mf::test
