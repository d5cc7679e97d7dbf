#include "engine/input/Input.h"

#include <SDL2/SDL_scancode.h>

#include <algorithm>
#include <iterator>

namespace mf {

namespace {

struct InputState {
    Touch touches[Input::MAX_TOUCHES];
    int touchCount = 0;

    bool mouseHeld[Input::MOUSE_BUTTONS] = {};
    bool mouseDown[Input::MOUSE_BUTTONS] = {};
    bool mouseUp[Input::MOUSE_BUTTONS] = {};
    Vec2 mousePosition;

    bool keyHeld[Input::KEY_COUNT] = {};
    bool keyDown[Input::KEY_COUNT] = {};
    bool keyUp[Input::KEY_COUNT] = {};

    Vec2 stick;

    bool padHeld[Input::GAMEPAD_BUTTONS] = {};
    bool padDown[Input::GAMEPAD_BUTTONS] = {};
};

InputState g;

bool ValidButton(int button) { return button >= 0 && button < Input::MOUSE_BUTTONS; }
bool ValidKey(int scancode) { return scancode >= 0 && scancode < Input::KEY_COUNT; }

int TouchIndex(int fingerId) {
    for (int i = 0; i < g.touchCount; ++i)
        if (g.touches[i].fingerId == fingerId) return i;
    return -1;
}

bool Ending(TouchPhase phase) { return phase == TouchPhase::Ended || phase == TouchPhase::Canceled; }

float KeyAxis(int negativeA, int negativeB, int positiveA, int positiveB) {
    float v = 0;
    if (g.keyHeld[negativeA] || g.keyHeld[negativeB]) v -= 1;
    if (g.keyHeld[positiveA] || g.keyHeld[positiveB]) v += 1;
    return v;
}

}  // namespace

void Input::BeginFrame() {
    int kept = 0;
    for (int i = 0; i < g.touchCount; ++i) {
        Touch t = g.touches[i];
        if (Ending(t.phase)) continue;
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = {};
        g.touches[kept++] = t;
    }
    g.touchCount = kept;
    std::fill(std::begin(g.mouseDown), std::end(g.mouseDown), false);
    std::fill(std::begin(g.mouseUp), std::end(g.mouseUp), false);
    std::fill(std::begin(g.keyDown), std::end(g.keyDown), false);
    std::fill(std::begin(g.keyUp), std::end(g.keyUp), false);
    std::fill(std::begin(g.padDown), std::end(g.padDown), false);
}

void Input::FeedTouch(int fingerId, Vec2 pixels, TouchPhase phase) {
    int i = TouchIndex(fingerId);
    if (i < 0) {
        // A move for a finger we never saw go down (it went down before the window had focus) is
        // treated as a fresh touch; an end for one is nothing to report.
        if (Ending(phase) || g.touchCount == MAX_TOUCHES) return;
        i = g.touchCount++;
        g.touches[i] = Touch{fingerId, pixels, {}, TouchPhase::Began};
        return;
    }
    Touch& t = g.touches[i];
    if (phase == TouchPhase::Began) {
        t = Touch{fingerId, pixels, {}, TouchPhase::Began};
        return;
    }
    t.deltaPosition += pixels - t.position;
    t.position = pixels;
    // A finger that went down and moved within one frame still reads Began, so nobody misses the press.
    if (phase == TouchPhase::Moved && t.phase == TouchPhase::Began) return;
    if (phase == TouchPhase::Stationary && t.phase != TouchPhase::Stationary) return;
    t.phase = phase;
}

void Input::FeedMouseButton(int button, bool down) {
    if (!ValidButton(button) || g.mouseHeld[button] == down) return;
    g.mouseHeld[button] = down;
    (down ? g.mouseDown : g.mouseUp)[button] = true;
}

void Input::FeedMouseMove(Vec2 pixels) { g.mousePosition = pixels; }

void Input::FeedKey(int sdlScancode, bool down) {
    if (!ValidKey(sdlScancode) || g.keyHeld[sdlScancode] == down) return;
    g.keyHeld[sdlScancode] = down;
    (down ? g.keyDown : g.keyUp)[sdlScancode] = true;
}

void Input::FeedGamepadAxis(int axis, float value) {
    value = std::clamp(value, -1.0f, 1.0f);
    if (axis == static_cast<int>(GamepadAxis::LeftX))
        g.stick.x = value;
    else if (axis == static_cast<int>(GamepadAxis::LeftY))
        g.stick.y = value;
}

void Input::FeedGamepadButton(int button, bool down) {
    if (button < 0 || button >= GAMEPAD_BUTTONS || g.padHeld[button] == down) return;
    g.padHeld[button] = down;
    if (down) g.padDown[button] = true;
}

bool Input::GetGamepadButton(GamepadButton button) { return g.padHeld[static_cast<int>(button)]; }
bool Input::GetGamepadButtonDown(GamepadButton button) { return g.padDown[static_cast<int>(button)]; }

void Input::Reset() { g = InputState{}; }

int Input::TouchCount() { return g.touchCount; }

const Touch& Input::GetTouch(int index) { return g.touches[std::clamp(index, 0, MAX_TOUCHES - 1)]; }

const Touch* Input::FindTouch(int fingerId) {
    int i = TouchIndex(fingerId);
    return i < 0 ? nullptr : &g.touches[i];
}

bool Input::GetMouseButton(int button) { return ValidButton(button) && g.mouseHeld[button]; }
bool Input::GetMouseButtonDown(int button) { return ValidButton(button) && g.mouseDown[button]; }
bool Input::GetMouseButtonUp(int button) { return ValidButton(button) && g.mouseUp[button]; }
Vec2 Input::MousePosition() { return g.mousePosition; }

bool Input::GetKey(int sdlScancode) { return ValidKey(sdlScancode) && g.keyHeld[sdlScancode]; }
bool Input::GetKeyDown(int sdlScancode) { return ValidKey(sdlScancode) && g.keyDown[sdlScancode]; }
bool Input::GetKeyUp(int sdlScancode) { return ValidKey(sdlScancode) && g.keyUp[sdlScancode]; }

Vec2 Input::KeyboardDirection() {
    return {KeyAxis(SDL_SCANCODE_LEFT, SDL_SCANCODE_A, SDL_SCANCODE_RIGHT, SDL_SCANCODE_D),
            KeyAxis(SDL_SCANCODE_DOWN, SDL_SCANCODE_S, SDL_SCANCODE_UP, SDL_SCANCODE_W)};
}

bool Input::EscapeDown() { return g.keyDown[SDL_SCANCODE_ESCAPE]; }
bool Input::FullscreenToggleDown() { return g.keyDown[SDL_SCANCODE_F11]; }
bool Input::EnterDown() { return g.keyDown[SDL_SCANCODE_RETURN] || g.keyDown[SDL_SCANCODE_KP_ENTER]; }

Vec2 Input::GamepadLeftStick() {
    // Radial dead zone, rescaled so the stick still reaches full deflection just past it.
    float length = g.stick.Length();
    if (length <= STICK_DEAD_ZONE) return {};
    float scaled = std::min(1.0f, (length - STICK_DEAD_ZONE) / (1.0f - STICK_DEAD_ZONE));
    return g.stick * (scaled / length);
}

}  // namespace mf
