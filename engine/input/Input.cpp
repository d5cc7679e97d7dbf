/*
 * Turns raw input events into state that game code can poll during a frame. The Feed methods write
 * into one shared state object, and the getters only read it. Held flags last until the matching
 * release, while Down and Up flags and ended touches last until the next BeginFrame. BeginFrame
 * therefore has to run before a frame's events are fed, or it would wipe presses nobody has read
 * yet. There is no locking, so feeding and reading belong on one thread.
 */
#include "engine/input/Input.h"

#include <SDL2/SDL_scancode.h>

#include <algorithm>
#include <iterator>

#include "engine/core/Assert.h"

namespace mf {

namespace {

struct InputState {
    // Only the first TouchCount entries are live; anything after them is stale.
    Touch Touches[Input::MAX_TOUCHES];
    int TouchCount = 0;

    bool MouseHeld[Input::MOUSE_BUTTONS] = {};
    bool MouseDown[Input::MOUSE_BUTTONS] = {};
    bool MouseUp[Input::MOUSE_BUTTONS] = {};
    Vec2 MousePosition;

    bool KeyHeld[Input::KEY_COUNT] = {};
    bool KeyDown[Input::KEY_COUNT] = {};
    bool KeyUp[Input::KEY_COUNT] = {};

    Vec2 Stick;

    bool PadHeld[Input::GAMEPAD_BUTTONS] = {};
    bool PadDown[Input::GAMEPAD_BUTTONS] = {};
};

InputState g;

bool ValidButton(int button) { return button >= 0 && button < Input::MOUSE_BUTTONS; }
bool ValidKey(int scancode) { return scancode >= 0 && scancode < Input::KEY_COUNT; }

int TouchIndex(int fingerId) {
    for (int i = 0; i < g.TouchCount; ++i)
        if (g.Touches[i].FingerId == fingerId) return i;
    return -1;
}

bool Ending(TouchPhase phase) { return phase == TouchPhase::Ended || phase == TouchPhase::Canceled; }

// Opposite keys held together cancel to 0, and two keys for the same side still count as 1. The
// scancodes index KeyHeld unchecked, so pass only valid constants.
float KeyAxis(int negativeA, int negativeB, int positiveA, int positiveB) {
    float v = 0;
    if (g.KeyHeld[negativeA] || g.KeyHeld[negativeB]) v -= 1;
    if (g.KeyHeld[positiveA] || g.KeyHeld[positiveB]) v += 1;
    return v;
}

}  // namespace

// Ended and canceled touches stay readable for the frame that reported them and are dropped here.
// Survivors slide down in order, so an index or pointer from an earlier frame may now mean another
// finger; keep the FingerId instead.
void Input::BeginFrame() {
    int kept = 0;
    for (int i = 0; i < g.TouchCount; ++i) {
        Touch t = g.Touches[i];
        if (Ending(t.Phase)) continue;
        t.Phase = TouchPhase::Stationary;
        t.DeltaPosition = {};
        g.Touches[kept++] = t;
    }
    g.TouchCount = kept;
    std::fill(std::begin(g.MouseDown), std::end(g.MouseDown), false);
    std::fill(std::begin(g.MouseUp), std::end(g.MouseUp), false);
    std::fill(std::begin(g.KeyDown), std::end(g.KeyDown), false);
    std::fill(std::begin(g.KeyUp), std::end(g.KeyUp), false);
    std::fill(std::begin(g.PadDown), std::end(g.PadDown), false);
}

void Input::FeedTouch(int fingerId, Vec2 pixels, TouchPhase phase) {
    int i = TouchIndex(fingerId);
    if (i < 0) {
        // A move for a finger we never saw go down (it went down before the window had focus) is
        // treated as a fresh touch; an end for one is nothing to report.
        if (Ending(phase) || g.TouchCount == MAX_TOUCHES) return;
        i = g.TouchCount++;
        g.Touches[i] = Touch{fingerId, pixels, {}, TouchPhase::Began};
        return;
    }
    Touch& t = g.Touches[i];
    if (phase == TouchPhase::Began) {
        t = Touch{fingerId, pixels, {}, TouchPhase::Began};
        return;
    }
    // Several moves in one frame add up: x going 10, 14, 20 leaves a delta of 10, not 6.
    t.DeltaPosition += pixels - t.Position;
    t.Position = pixels;
    // A finger that went down and moved within one frame still reads Began, so nobody misses the press.
    if (phase == TouchPhase::Moved && t.Phase == TouchPhase::Began) return;
    // A stationary report must not hide a press, move or end already recorded this frame.
    if (phase == TouchPhase::Stationary && t.Phase != TouchPhase::Stationary) return;
    t.Phase = phase;
}

void Input::FeedMouseButton(int button, bool down) {
    // Repeats of the current state are ignored, so Down is set only on a real change. A press and
    // release within one frame leaves both Down and Up set with Held false.
    if (!ValidButton(button) || g.MouseHeld[button] == down) return;
    g.MouseHeld[button] = down;
    (down ? g.MouseDown : g.MouseUp)[button] = true;
}

void Input::FeedMouseMove(Vec2 pixels) { g.MousePosition = pixels; }

void Input::FeedKey(int sdlScancode, bool down) {
    // This also keeps keyboard auto-repeat from raising KeyDown again while a key stays held.
    if (!ValidKey(sdlScancode) || g.KeyHeld[sdlScancode] == down) return;
    g.KeyHeld[sdlScancode] = down;
    (down ? g.KeyDown : g.KeyUp)[sdlScancode] = true;
}

void Input::FeedGamepadAxis(int axis, float value) {
    value = std::clamp(value, -1.0f, 1.0f);
    if (axis == static_cast<int>(GamepadAxis::LeftX))
        g.Stick.x = value;
    else if (axis == static_cast<int>(GamepadAxis::LeftY))
        g.Stick.y = value;
}

void Input::FeedGamepadButton(int button, bool down) {
    if (button < 0 || button >= GAMEPAD_BUTTONS || g.PadHeld[button] == down) return;
    g.PadHeld[button] = down;
    if (down) g.PadDown[button] = true;
}

bool Input::GetGamepadButton(GamepadButton button) { return g.PadHeld[static_cast<int>(button)]; }
bool Input::GetGamepadButtonDown(GamepadButton button) { return g.PadDown[static_cast<int>(button)]; }

// Held state is dropped without raising any Up flags, so code waiting for a release won't see one.
void Input::Reset() { g = InputState{}; }

int Input::TouchCount() { return g.TouchCount; }

// The reference points into the live array, and later feeds or BeginFrame change what it shows.
const Touch& Input::GetTouch(int index) {
    MOWFIELD_ASSERT(index >= 0 && index < g.TouchCount);
    return g.Touches[index];
}

const Touch* Input::FindTouch(int fingerId) {
    int i = TouchIndex(fingerId);
    return i < 0 ? nullptr : &g.Touches[i];
}

bool Input::GetMouseButton(int button) { return ValidButton(button) && g.MouseHeld[button]; }
bool Input::GetMouseButtonDown(int button) { return ValidButton(button) && g.MouseDown[button]; }
bool Input::GetMouseButtonUp(int button) { return ValidButton(button) && g.MouseUp[button]; }
Vec2 Input::MousePosition() { return g.MousePosition; }

bool Input::GetKey(int sdlScancode) { return ValidKey(sdlScancode) && g.KeyHeld[sdlScancode]; }
bool Input::GetKeyDown(int sdlScancode) { return ValidKey(sdlScancode) && g.KeyDown[sdlScancode]; }
bool Input::GetKeyUp(int sdlScancode) { return ValidKey(sdlScancode) && g.KeyUp[sdlScancode]; }

Vec2 Input::KeyboardDirection() {
    return {KeyAxis(SDL_SCANCODE_LEFT, SDL_SCANCODE_A, SDL_SCANCODE_RIGHT, SDL_SCANCODE_D),
            KeyAxis(SDL_SCANCODE_DOWN, SDL_SCANCODE_S, SDL_SCANCODE_UP, SDL_SCANCODE_W)};
}

bool Input::EscapeDown() { return g.KeyDown[SDL_SCANCODE_ESCAPE]; }
bool Input::FullscreenToggleDown() { return g.KeyDown[SDL_SCANCODE_F11]; }
bool Input::EnterDown() { return g.KeyDown[SDL_SCANCODE_RETURN] || g.KeyDown[SDL_SCANCODE_KP_ENTER]; }

Vec2 Input::GamepadLeftStick() {
    // Radial dead zone, rescaled so the stick still reaches full deflection just past it.
    float length = g.Stick.Length();
    if (length <= STICK_DEAD_ZONE) return {};
    // With a dead zone of 0.2, for example, a length of 0.6 becomes 0.5. The cap matters on
    // diagonals, where both axes at 1 give a length of about 1.41.
    float scaled = std::min(1.0f, (length - STICK_DEAD_ZONE) / (1.0f - STICK_DEAD_ZONE));
    // Dividing by the length keeps the direction and makes the result exactly `scaled` long; the
    // early return has already ruled out a zero length.
    return g.Stick * (scaled / length);
}

}  // namespace mf
