// What the player is doing with fingers, mouse, keyboard and gamepad this frame. The platform layer
// feeds events in as they arrive; gameplay reads the state. Positions are screen pixels with the origin
// at the bottom left, the same space the UI lays out in. A headless run never feeds anything, so every
// query reads "nothing touched, nothing held". Touch and mouse stay apart: the platform layer drops
// the mouse events SDL synthesises from fingers (which == SDL_TOUCH_MOUSEID), so a finger never also
// reads as the mouse and the mouse is only a desktop fallback.
#pragma once

#include "engine/core/Math.h"

namespace mf {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int FingerId = 0;
    Vec2 Position;
    // Movement since the previous frame, in pixels.
    Vec2 DeltaPosition;
    TouchPhase Phase = TouchPhase::Began;
};

enum class MouseButton { Left = 0, Right = 1, Middle = 2 };

enum class GamepadAxis { LeftX = 0, LeftY = 1 };
// The buttons the menus use; the numbers are the game's own, the window maps SDL's buttons to them.
enum class GamepadButton { A = 0, B = 1, Start = 2, DpadUp = 3, DpadDown = 4, DpadLeft = 5, DpadRight = 6 };

class Input {
public:
    static constexpr int MAX_TOUCHES = 10;
    static constexpr int MOUSE_BUTTONS = 3;
    // Matches SDL's scancode range, so the platform layer passes scancodes straight through.
    static constexpr int KEY_COUNT = 512;
    // Stick deflection below this reads as centred.
    static constexpr float STICK_DEAD_ZONE = 0.15f;
    static constexpr int GAMEPAD_BUTTONS = 7;

    // Called by the platform layer before it feeds this frame's events: touches that ended or were
    // cancelled last frame are dropped, the rest become Stationary until moved; "went down/up this
    // frame" flags clear.
    static void BeginFrame();

    // A finger event in screen pixels (bottom-left origin). Began adds the finger, Moved updates it
    // (and accumulates its delta), Ended/Canceled mark it to be dropped at the next BeginFrame.
    static void FeedTouch(int fingerId, Vec2 pixels, TouchPhase phase);
    // button: 0 left, 1 right, 2 middle.
    static void FeedMouseButton(int button, bool down);
    static void FeedMouseMove(Vec2 pixels);
    static void FeedKey(int sdlScancode, bool down);
    // axis: 0 left stick x, 1 left stick y; value −1..1 with +y up.
    static void FeedGamepadAxis(int axis, float value);
    // `button` is a GamepadButton; others are ignored.
    static void FeedGamepadButton(int button, bool down);

    // Forget everything (a lost window focus, or between tests).
    static void Reset();

    static int TouchCount();
    // Touches in the order their fingers went down; `index` below TouchCount().
    static const Touch& GetTouch(int index);
    // The touch with this finger id, or nullptr.
    static const Touch* FindTouch(int fingerId);

    static bool GetMouseButton(int button);
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);
    static Vec2 MousePosition();

    static bool GetKey(int sdlScancode);
    static bool GetKeyDown(int sdlScancode);
    static bool GetKeyUp(int sdlScancode);

    // Arrows and WASD together, each axis −1..1 (+y is up/W).
    static Vec2 KeyboardDirection();
    static bool EscapeDown();
    static bool FullscreenToggleDown();  // F11
    static bool EnterDown();

    // The first gamepad's left stick, each axis −1..1 with the dead zone removed (+y up).
    static Vec2 GamepadLeftStick();
    static bool GetGamepadButton(GamepadButton button);
    // Went down this frame.
    static bool GetGamepadButtonDown(GamepadButton button);
};

}  // namespace mf
