// Input state: how touches move through their phases from frame to frame, the per-frame edges of
// buttons and keys, the named keys, the stick's dead zone, and touch and mouse staying apart.
#include <gtest/gtest.h>

#include <SDL2/SDL_scancode.h>

#include "engine/input/Input.h"
#include "tests/support/ExpectAssert.h"

namespace mf::test {
namespace {

// Feeds touch, mouse, key and gamepad reports into the Input state by hand and reads the answers
// back through its queries. BeginFrame marks the border between two frames: edges and touch deltas
// count from the last one, so the order of feeds, queries and BeginFrame calls is what most tests
// are about. The state is static and outlives a test, so the fixture resets it on both sides, and
// nothing left held by one test reaches the next.
class InputState : public ::testing::Test {
protected:
    void SetUp() override { Input::Reset(); }
    void TearDown() override { Input::Reset(); }
};

TEST_F(InputState, ATouchPastTheCountIsAProgrammerError) {
    Input::BeginFrame();
    Input::FeedTouch(7, {100, 50}, TouchPhase::Began);
    // One touch is down, so 0 is the only valid index and 1, equal to the count, is the first one
    // past the end.
    EXPECT_ASSERTION(Input::GetTouch(1));
}

TEST_F(InputState, TouchPhasesAdvanceAcrossFrames) {
    Input::BeginFrame();
    Input::FeedTouch(7, {100, 50}, TouchPhase::Began);
    ASSERT_EQ(Input::TouchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).FingerId, 7);
    EXPECT_EQ(Input::GetTouch(0).Phase, TouchPhase::Began);
    EXPECT_EQ(Input::GetTouch(0).Position, Vec2(100, 50));

    // Nothing is fed for finger 7 in this frame: BeginFrame alone has to turn Began into
    // Stationary, and the finger stays listed without new reports.
    Input::BeginFrame();
    EXPECT_EQ(Input::GetTouch(0).Phase, TouchPhase::Stationary);
    EXPECT_EQ(Input::GetTouch(0).DeltaPosition, Vec2(0, 0));

    Input::BeginFrame();
    Input::FeedTouch(7, {110, 55}, TouchPhase::Moved);
    // The delta adds up from where the frame began: (100, 50) to (110, 55) to (130, 60) is (10, 5)
    // + (20, 5) = (30, 10). Taking only the last report would give (20, 5).
    Input::FeedTouch(7, {130, 60}, TouchPhase::Moved);
    EXPECT_EQ(Input::GetTouch(0).Phase, TouchPhase::Moved);
    EXPECT_EQ(Input::GetTouch(0).Position, Vec2(130, 60));
    EXPECT_EQ(Input::GetTouch(0).DeltaPosition, Vec2(30, 10));  // both moves of the frame

    Input::BeginFrame();
    EXPECT_EQ(Input::GetTouch(0).Phase, TouchPhase::Stationary);
    EXPECT_EQ(Input::GetTouch(0).DeltaPosition, Vec2(0, 0));

    Input::BeginFrame();
    // The ending report carries a position of its own, and it must be taken over: x goes from 130
    // to 135.
    Input::FeedTouch(7, {135, 60}, TouchPhase::Ended);
    ASSERT_EQ(Input::TouchCount(), 1);  // an ended touch is still seen in the frame it ends
    EXPECT_EQ(Input::GetTouch(0).Phase, TouchPhase::Ended);
    EXPECT_EQ(Input::GetTouch(0).Position, Vec2(135, 60));

    // The ended touch is dropped at the next frame border. Looking it up by finger then gives
    // null, unlike an index past the count, which asserts.
    Input::BeginFrame();
    EXPECT_EQ(Input::TouchCount(), 0);
    EXPECT_EQ(Input::FindTouch(7), nullptr);
}

TEST_F(InputState, FingerThatMovesInItsFirstFrameStillReadsBegan) {
    Input::BeginFrame();
    Input::FeedTouch(1, {10, 10}, TouchPhase::Began);
    // Began must survive the move, or code that waits for Began would miss a finger that slides at
    // once. The position and the delta still follow: (14, 13) - (10, 10) = (4, 3).
    Input::FeedTouch(1, {14, 13}, TouchPhase::Moved);
    const Touch* t = Input::FindTouch(1);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Phase, TouchPhase::Began);
    EXPECT_EQ(t->Position, Vec2(14, 13));
    EXPECT_EQ(t->DeltaPosition, Vec2(4, 3));
}

TEST_F(InputState, EndedAndCanceledFingersLeaveAndTheRestKeepTheirOrder) {
    Input::BeginFrame();
    Input::FeedTouch(1, {1, 1}, TouchPhase::Began);
    Input::FeedTouch(2, {2, 2}, TouchPhase::Began);
    Input::FeedTouch(3, {3, 3}, TouchPhase::Began);
    Input::FeedTouch(4, {4, 4}, TouchPhase::Began);
    Input::BeginFrame();
    // Fingers 1 and 3 leave from indexes 0 and 2, so gaps open both at the front and in the middle
    // of the list.
    Input::FeedTouch(1, {1, 1}, TouchPhase::Ended);
    Input::FeedTouch(3, {3, 3}, TouchPhase::Canceled);
    EXPECT_EQ(Input::TouchCount(), 4);
    Input::BeginFrame();
    // Fingers 2 and 4 slide from indexes 1 and 3 to 0 and 1. An index is therefore good for one
    // frame only; the FingerId is what identifies a touch across frames.
    ASSERT_EQ(Input::TouchCount(), 2);
    EXPECT_EQ(Input::GetTouch(0).FingerId, 2);
    EXPECT_EQ(Input::GetTouch(1).FingerId, 4);
}

TEST_F(InputState, UnknownFingersAndTooManyFingers) {
    Input::BeginFrame();
    Input::FeedTouch(9, {5, 5}, TouchPhase::Ended);  // never went down: nothing to report
    EXPECT_EQ(Input::TouchCount(), 0);
    Input::FeedTouch(9, {5, 5}, TouchPhase::Moved);  // went down before we were listening
    ASSERT_EQ(Input::TouchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).Phase, TouchPhase::Began);
    // Finger 9 already takes a place, so this offers one finger more than fits. The count must
    // stop at the limit, and finger 9 must not be pushed out to make room.
    for (int id = 10; id < 10 + Input::MAX_TOUCHES; ++id) Input::FeedTouch(id, {0, 0}, TouchPhase::Began);
    EXPECT_EQ(Input::TouchCount(), Input::MAX_TOUCHES);
    EXPECT_NE(Input::FindTouch(9), nullptr);
}

TEST_F(InputState, MouseButtonEdgesLastOneFrame) {
    Input::BeginFrame();
    Input::FeedMouseMove({320, 200});
    Input::FeedMouseButton(0, true);
    EXPECT_TRUE(Input::GetMouseButton(0));
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_FALSE(Input::GetMouseButtonUp(0));
    EXPECT_FALSE(Input::GetMouseButton(1));
    EXPECT_EQ(Input::MousePosition(), Vec2(320, 200));

    Input::BeginFrame();
    Input::FeedMouseButton(0, true);  // a repeated report is not a new press
    EXPECT_TRUE(Input::GetMouseButton(0));
    EXPECT_FALSE(Input::GetMouseButtonDown(0));

    Input::BeginFrame();
    Input::FeedMouseButton(0, false);
    EXPECT_FALSE(Input::GetMouseButton(0));
    EXPECT_TRUE(Input::GetMouseButtonUp(0));

    Input::BeginFrame();
    EXPECT_FALSE(Input::GetMouseButtonUp(0));
    EXPECT_FALSE(Input::GetMouseButton(7));  // out of range reads as never pressed
}

// Both reports fall between two frame borders. Comparing the held state from frame to frame would
// see the button up each time and lose the click, so both edges have to be remembered as they are
// fed.
TEST_F(InputState, ClickWithinOneFrameShowsBothEdges) {
    Input::BeginFrame();
    Input::FeedMouseButton(0, true);
    Input::FeedMouseButton(0, false);
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_FALSE(Input::GetMouseButton(0));
}

TEST_F(InputState, KeysAndNamedKeys) {
    Input::BeginFrame();
    Input::FeedKey(SDL_SCANCODE_ESCAPE, true);
    Input::FeedKey(SDL_SCANCODE_F11, true);
    Input::FeedKey(SDL_SCANCODE_KP_ENTER, true);
    EXPECT_TRUE(Input::GetKeyDown(SDL_SCANCODE_ESCAPE));
    EXPECT_TRUE(Input::EscapeDown());
    EXPECT_TRUE(Input::FullscreenToggleDown());
    EXPECT_TRUE(Input::EnterDown());
    Input::BeginFrame();
    EXPECT_TRUE(Input::GetKey(SDL_SCANCODE_ESCAPE));
    // The key is still held here; EscapeDown follows the press edge, which the new frame has
    // cleared.
    EXPECT_FALSE(Input::EscapeDown());
    Input::FeedKey(SDL_SCANCODE_ESCAPE, false);
    EXPECT_TRUE(Input::GetKeyUp(SDL_SCANCODE_ESCAPE));
    EXPECT_FALSE(Input::GetKey(SDL_SCANCODE_ESCAPE));
    // These two codes lie just below and just past the valid range, and both read as not held.
    EXPECT_FALSE(Input::GetKey(-1));
    EXPECT_FALSE(Input::GetKey(Input::KEY_COUNT));
}

TEST_F(InputState, ArrowsAndWasdGiveOneDirection) {
    struct Case {
        std::vector<int> keys;
        Vec2 direction;
    };
    const Case cases[] = {
        {{}, {0, 0}},
        {{SDL_SCANCODE_UP}, {0, 1}},
        {{SDL_SCANCODE_W}, {0, 1}},
        {{SDL_SCANCODE_S}, {0, -1}},
        {{SDL_SCANCODE_LEFT}, {-1, 0}},
        {{SDL_SCANCODE_D}, {1, 0}},
        {{SDL_SCANCODE_A, SDL_SCANCODE_UP}, {-1, 1}},
        {{SDL_SCANCODE_A, SDL_SCANCODE_D}, {0, 0}},      // opposite keys cancel
        {{SDL_SCANCODE_RIGHT, SDL_SCANCODE_D}, {1, 0}},  // both layouts at once do not add up
    };
    for (const Case& c : cases) {
        // Held keys survive BeginFrame, so only a full reset keeps one case's keys out of the
        // next.
        Input::Reset();
        for (int k : c.keys) Input::FeedKey(k, true);
        EXPECT_EQ(Input::KeyboardDirection(), c.direction) << "keys held: " << c.keys.size();
    }
}

TEST_F(InputState, StickDeadZoneAndRescale) {
    struct Case {
        Vec2 raw;
        Vec2 expected;
    };
    const float dz = Input::STICK_DEAD_ZONE;
    // The dead zone goes by the stick's length, and the rest is stretched to run from 0 to 1. A
    // length of 0.5 + dz/2 lies halfway between dz and 1, so it gives 0.5 whatever the dead zone
    // is. (0.8, 0.8) is about 1.13 long and is pulled back to length 1, which is 0.7071 on each
    // axis.
    const Case cases[] = {
        {{0.1f, 0}, {0, 0}},
        {{0.1f, 0.1f}, {0, 0}},  // radial: 0.14 is still inside
        {{1, 0}, {1, 0}},
        {{0, -1}, {0, -1}},
        {{0.5f + dz / 2, 0}, {(0.5f - dz / 2) / (1 - dz), 0}},
        {{2, 0}, {1, 0}},                            // clamped
        {{0.8f, 0.8f}, {0.70710677f, 0.70710677f}},  // diagonals stop at the unit circle
    };
    // No reset is needed between cases because each one overwrites both axes, 0 for x and 1 for y.
    for (const Case& c : cases) {
        Input::FeedGamepadAxis(0, c.raw.x);
        Input::FeedGamepadAxis(1, c.raw.y);
        Vec2 s = Input::GamepadLeftStick();
        EXPECT_NEAR(s.x, c.expected.x, 1e-4f) << c.raw.x << ", " << c.raw.y;
        EXPECT_NEAR(s.y, c.expected.y, 1e-4f) << c.raw.x << ", " << c.raw.y;
    }
}

TEST_F(InputState, TouchAndMouseStayApart) {
    Input::BeginFrame();
    Input::FeedMouseMove({50, 60});
    // Finger 0 shares its number with mouse button 0 on purpose: a touch must neither press that
    // button nor move the pointer.
    Input::FeedTouch(0, {500, 400}, TouchPhase::Began);
    EXPECT_EQ(Input::MousePosition(), Vec2(50, 60));
    EXPECT_FALSE(Input::GetMouseButton(0));
    Input::FeedMouseButton(0, true);
    Input::FeedMouseMove({70, 80});
    ASSERT_EQ(Input::TouchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).Position, Vec2(500, 400));
    EXPECT_EQ(Input::GetTouch(0).Phase, TouchPhase::Began);
}

}  // namespace
}  // namespace mf::test

namespace mf::test {
namespace {

TEST_F(InputState, GamepadButtonsPressForOneFrameAndHoldUntilReleased) {
    Input::FeedGamepadButton(static_cast<int>(GamepadButton::A), true);
    EXPECT_TRUE(Input::GetGamepadButtonDown(GamepadButton::A));
    EXPECT_TRUE(Input::GetGamepadButton(GamepadButton::A));
    EXPECT_FALSE(Input::GetGamepadButtonDown(GamepadButton::B));
    Input::BeginFrame();
    EXPECT_FALSE(Input::GetGamepadButtonDown(GamepadButton::A)) << "a press lasts one frame";
    EXPECT_TRUE(Input::GetGamepadButton(GamepadButton::A));
    Input::FeedGamepadButton(static_cast<int>(GamepadButton::A), true);
    EXPECT_FALSE(Input::GetGamepadButtonDown(GamepadButton::A)) << "a repeat of a held button is no new press";
    Input::FeedGamepadButton(static_cast<int>(GamepadButton::A), false);
    EXPECT_FALSE(Input::GetGamepadButton(GamepadButton::A));
    // Buttons the game does not know are ignored.
    Input::FeedGamepadButton(-1, true);
    // The two ids lie just outside the valid range at either end.
    Input::FeedGamepadButton(Input::GAMEPAD_BUTTONS, true);
}

}  // namespace
}  // namespace mf::test
