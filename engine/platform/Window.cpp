/*
 * Opens an SDL window with a GL context and turns SDL's event queue into calls on Input. Open
 * brings things up in a fixed order (video, gamepads, GL attributes, window, context, version
 * check) and the destructor takes them down again. PumpEvents, run once a frame, sends each queued
 * event through HandleEvent, which passes it to the handler for its kind. The pointer handler
 * relies on the cached drawable and point sizes, so RefreshDrawableSize has to run whenever the
 * window changes size.
 */
#include "engine/platform/Window.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstring>

#include "engine/core/Platform.h"
#include "engine/input/Input.h"
#include "engine/platform/GLApi.h"

namespace mf {

namespace {

// A null name, which SDL gives while no video driver is running, counts as false.
bool IsDisplaylessDriver(const char* driver) {
    return driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

// Asks the current context, so one must be current. The kind has to match as well as the version:
// a desktop 4.6 context (46) fails for ES30, and an ES 3.2 context (32) fails for Core33.
bool ContextIsRecentEnough(GLFlavor flavor) {
    if (flavor == GLFlavor::ES30) return !GLIsDesktop() && GLVersion() >= 30;
    return GLIsDesktop() && GLVersion() >= 33;
}

// SDL numbers the middle button 2 and the right one 3; here right comes first, as 1. Other buttons
// give -1, which HandlePointer drops.
int MouseButtonIndex(uint8_t sdlButton) {
    switch (sdlButton) {
        case SDL_BUTTON_LEFT: return 0;
        case SDL_BUTTON_RIGHT: return 1;
        case SDL_BUTTON_MIDDLE: return 2;
        default: return -1;
    }
}

// The raw range is lopsided, -32768 to 32767: the lowest value divides to about -1.00003, and the
// clamp brings it back to -1.
float StickValue(int16_t raw) { return std::clamp(static_cast<float>(raw) / 32767.0f, -1.0f, 1.0f); }

// SDL's controller buttons as the game's GamepadButton numbers; -1 for the ones the game ignores.
int GamepadButtonOf(uint8_t sdlButton) {
    switch (sdlButton) {
        case SDL_CONTROLLER_BUTTON_A: return static_cast<int>(GamepadButton::A);
        case SDL_CONTROLLER_BUTTON_B: return static_cast<int>(GamepadButton::B);
        case SDL_CONTROLLER_BUTTON_START: return static_cast<int>(GamepadButton::Start);
        case SDL_CONTROLLER_BUTTON_DPAD_UP: return static_cast<int>(GamepadButton::DpadUp);
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return static_cast<int>(GamepadButton::DpadDown);
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return static_cast<int>(GamepadButton::DpadLeft);
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return static_cast<int>(GamepadButton::DpadRight);
        default: return -1;
    }
}

}  // namespace

std::unique_ptr<Window> Window::Open(const WindowOptions& o, std::string& error) {
    // A finger is a touch and a mouse is a mouse: the joystick tells the two apart.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    // A driver named in the environment is a deliberate choice, so it gets past both refusals
    // below, even if it has no display. A variable that is set but empty does not count.
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    const bool driverAsked = asked && *asked;
    // A browser page always has its canvas.
    const bool noDisplay = !PLATFORM_BROWSER && !SDL_getenv("DISPLAY") && !SDL_getenv("WAYLAND_DISPLAY");
    const char* NO_DISPLAY =
        "there is no display to open the game window on (neither DISPLAY nor WAYLAND_DISPLAY is "
        "set); start it from a desktop session or under xvfb-run, or pass --headless";
    if (noDisplay && !driverAsked && !o.AllowOffscreen) {
        error = NO_DISPLAY;
        return nullptr;
    }
    // Go straight to the offscreen driver rather than letting SDL probe for displays that are not there.
    if (noDisplay && !driverAsked) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    const int started = SDL_Init(SDL_INIT_VIDEO);
    // The offscreen hint was meant for this one start; once reset, a later Open picks its driver
    // afresh.
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    if (started != 0) {
        error = std::string("cannot start the video system: ") + SDL_GetError();
        return nullptr;
    }
    // A display that is named but cannot be reached also leaves SDL on a driver without one.
    if (IsDisplaylessDriver(SDL_GetCurrentVideoDriver()) && !o.AllowOffscreen && !driverAsked) {
        const char* display = SDL_getenv("DISPLAY");
        error = std::string("there is no display to open the game window on: ") + (display ? display : "the display") +
                " cannot be reached; start it from a desktop session or under xvfb-run, or pass --headless";
        // No Window exists yet whose destructor would shut SDL down, so it is done by hand here.
        SDL_Quit();
        return nullptr;
    }
    // Without a gamepad subsystem the game still plays with touch, mouse and keyboard.
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);

    // The attributes have to be set before SDL_CreateWindow, because the window's pixel format is
    // chosen from them.
    if (o.Flavor == GLFlavor::ES30) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    } else {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    }
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (o.Resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (o.Hidden) flags |= SDL_WINDOW_HIDDEN;
    if (o.Fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;

    // From here on an early return destroys w, and its destructor releases whatever has been made
    // so far and quits SDL.
    std::unique_ptr<Window> w(new Window());
    w->_flavor = o.Flavor;
    w->_fullscreen = o.Fullscreen;
    w->_window =
        SDL_CreateWindow(o.Title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.Width, o.Height, flags);
    if (!w->_window) {
        error = std::string("cannot open the game window: ") + SDL_GetError();
        return nullptr;
    }
    // SDL also makes the new context current, which the version check and the swap interval calls
    // below depend on.
    w->_context = SDL_GL_CreateContext(w->_window);
    if (!w->_context) {
        error = std::string("cannot create the OpenGL context: ") + SDL_GetError();
        return nullptr;
    }
    // The attributes are only a request, so what the driver really delivered is checked before
    // anything is drawn with it.
    if (!ContextIsRecentEnough(o.Flavor)) {
        error = std::string("the OpenGL driver offers only ") + reinterpret_cast<const char*>(glGetString(GL_VERSION)) +
                (o.Flavor == GLFlavor::ES30 ? "; OpenGL ES 3.0 is needed" : "; OpenGL 3.3 core is needed");
        return nullptr;
    }
    if constexpr (PLATFORM_BROWSER) {
        // The page's main loop draws once per animation frame: the browser keeps the pace.
        w->_vsync = true;
    } else {
        // Vsync counts as on only if it was asked for, the call succeeded and the interval reads
        // back as nonzero. In any other case the interval is set to 0, so the flag and the driver
        // agree.
        w->_vsync = o.Vsync && SDL_GL_SetSwapInterval(1) == 0 && SDL_GL_GetSwapInterval() != 0;
        if (!w->_vsync) SDL_GL_SetSwapInterval(0);
    }
    // The point sizes start at 0 and HandlePointer divides by them, so they are filled in before
    // the first event can arrive.
    w->RefreshDrawableSize();
    w->OpenFirstGamepad();
    return w;
}

// The handles go before SDL_Quit, which ends the subsystems they belong to, and the context goes
// before its window. The null checks serve an Open that stopped halfway. SDL_Quit shuts SDL down
// for the whole process, so only one Window may be alive at a time.
Window::~Window() {
    if (_gamepad) SDL_GameControllerClose(static_cast<SDL_GameController*>(_gamepad));
    if (_context) SDL_GL_DeleteContext(_context);
    if (_window) SDL_DestroyWindow(_window);
    SDL_Quit();
}

const char* Window::VideoDriver() const { return SDL_GetCurrentVideoDriver(); }

// Points and pixels differ on high-DPI screens: a window of 1280x720 points may have 2560x1440
// pixels.
void Window::RefreshDrawableSize() {
    SDL_GL_GetDrawableSize(_window, &_drawableWidth, &_drawableHeight);
    SDL_GetWindowSize(_window, &_pointWidth, &_pointHeight);
    // Sizes are kept at 1 or more, so a window reported as 0 wide or high cannot cause a division
    // by zero.
    _drawableWidth = std::max(1, _drawableWidth);
    _drawableHeight = std::max(1, _drawableHeight);
    _pointWidth = std::max(1, _pointWidth);
    _pointHeight = std::max(1, _pointHeight);
}

// Does nothing while a gamepad is open, so the pad in use stays in use until it is removed. A pad
// that fails to open leaves _gamepad null, and the loop tries the next one.
void Window::OpenFirstGamepad() {
    if (_gamepad || !SDL_WasInit(SDL_INIT_GAMECONTROLLER)) return;
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        if (SDL_IsGameController(i) && (_gamepad = SDL_GameControllerOpen(i))) return;
}

// Device indices shift as pads come and go; the instance id stays with one connection, so events
// are matched by that.
bool Window::IsOpenGamepad(int instanceId) const {
    if (!_gamepad) return false;
    return SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(static_cast<SDL_GameController*>(_gamepad))) ==
           instanceId;
}

void Window::SetFullscreen(bool fullscreen) {
    // The flag follows only a successful switch, so after a failure ToggleFullscreen asks for the
    // same mode again.
    if (SDL_SetWindowFullscreen(_window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) _fullscreen = fullscreen;
    RefreshDrawableSize();
}

void Window::Swap() { SDL_GL_SwapWindow(_window); }

// The focus flags are cleared before the events that may set them, so a change is reported until
// the next call and no longer. Input has to begin its frame before it is fed.
void Window::PumpEvents() {
    _focusLost = false;
    _focusGained = false;
    Input::BeginFrame();
    SDL_Event e;
    while (SDL_PollEvent(&e)) HandleEvent(e);
}

void Window::HandleEvent(const SDL_Event& e) {
    switch (e.type) {
        // Only a request: the window stays open until its owner destroys it, and nothing here
        // takes the request back.
        case SDL_QUIT: _closeRequested = true; break;
        case SDL_WINDOWEVENT: HandleWindowEvent(e); break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: HandleKey(e); break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_MOUSEMOTION:
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: HandlePointer(e); break;
        case SDL_CONTROLLERDEVICEADDED:
        case SDL_CONTROLLERDEVICEREMOVED:
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
        case SDL_CONTROLLERAXISMOTION: HandleGamepad(e); break;
        default: break;
    }
}

void Window::HandleWindowEvent(const SDL_Event& e) {
    switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE: _closeRequested = true; break;
        case SDL_WINDOWEVENT_HIDDEN:
            // A browser tab put in the background pauses like a window that lost the focus.
            if (!PLATFORM_BROWSER) break;
            [[fallthrough]];
        case SDL_WINDOWEVENT_FOCUS_LOST:
            _hasFocus = false;
            _focusLost = true;
            // Keys and buttons released while away never arrive: forget them now.
            Input::Reset();
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            _hasFocus = true;
            _focusGained = true;
            break;
        // SDL may send both events for one resize; the second refresh then just reads the same
        // sizes again.
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED: RefreshDrawableSize(); break;
        default: break;
    }
}

// Scancodes name the physical key, whatever the keyboard layout. The key is fed to Input first, so
// the game also sees the presses that toggle fullscreen.
void Window::HandleKey(const SDL_Event& e) {
    const bool down = e.type == SDL_KEYDOWN;
    Input::FeedKey(e.key.keysym.scancode, down);
    const bool enter = e.key.keysym.scancode == SDL_SCANCODE_RETURN || e.key.keysym.scancode == SDL_SCANCODE_KP_ENTER;
    // Without the repeat check, holding F11 would flip the mode at every auto-repeat.
    if (down && !e.key.repeat &&
        (e.key.keysym.scancode == SDL_SCANCODE_F11 || (enter && (e.key.keysym.mod & KMOD_ALT))))
        ToggleFullscreen();
}

void Window::HandlePointer(const SDL_Event& e) {
    // Window points to drawable pixels, with the origin moved to the bottom left.
    const float sx = static_cast<float>(_drawableWidth) / static_cast<float>(_pointWidth);
    const float sy = static_cast<float>(_drawableHeight) / static_cast<float>(_pointHeight);
    // The half aims at the middle of the point. With 1280x720 points on 2560x1440 pixels the scale
    // is 2, so the top left point (0, 0) becomes pixel (1, 1439).
    auto mousePixels = [&](int x, int y) {
        return Vec2{(static_cast<float>(x) + 0.5f) * sx,
                    static_cast<float>(_drawableHeight) - (static_cast<float>(y) + 0.5f) * sy};
    };
    // SDL gives finger positions as fractions of the window, so no point size is involved: (0.25,
    // 0.25) on 2560x1440 pixels becomes (640, 1080).
    auto fingerPixels = [&](float x, float y) {
        return Vec2{x * static_cast<float>(_drawableWidth), (1.0f - y) * static_cast<float>(_drawableHeight)};
    };
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            // A mouse event made from a touch is dropped, since the same finger also arrives as
            // finger events and would count twice.
            if (e.button.which == SDL_TOUCH_MOUSEID) break;
            const int button = MouseButtonIndex(e.button.button);
            if (button < 0) break;
            // The position goes first, so that the press or release happens where the click was,
            // even if no motion event came before it.
            Input::FeedMouseMove(mousePixels(e.button.x, e.button.y));
            Input::FeedMouseButton(button, e.type == SDL_MOUSEBUTTONDOWN);
            break;
        }
        case SDL_MOUSEMOTION:
            if (e.motion.which != SDL_TOUCH_MOUSEID) Input::FeedMouseMove(mousePixels(e.motion.x, e.motion.y));
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            const TouchPhase phase = e.type == SDL_FINGERDOWN ? TouchPhase::Began
                                     : e.type == SDL_FINGERUP ? TouchPhase::Ended
                                                              : TouchPhase::Moved;
            Input::FeedTouch(static_cast<int>(e.tfinger.fingerId), fingerPixels(e.tfinger.x, e.tfinger.y), phase);
            break;
        }
        default: break;
    }
}

void Window::HandleGamepad(const SDL_Event& e) {
    switch (e.type) {
        // For this event the number SDL passes is a device index, not an instance id, so it is not
        // compared with the open pad.
        case SDL_CONTROLLERDEVICEADDED: OpenFirstGamepad(); break;
        case SDL_CONTROLLERDEVICEREMOVED:
            if (IsOpenGamepad(e.cdevice.which)) {
                SDL_GameControllerClose(static_cast<SDL_GameController*>(_gamepad));
                _gamepad = nullptr;
                // A pad that is gone sends no more axis events; without these zeros the stick
                // would stay at its last position. Another connected pad then takes over.
                Input::FeedGamepadAxis(0, 0);
                Input::FeedGamepadAxis(1, 0);
                OpenFirstGamepad();
            }
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            // Only the open pad is heard, so a second one cannot interfere with it.
            if (!IsOpenGamepad(e.cbutton.which)) break;
            if (int button = GamepadButtonOf(e.cbutton.button); button >= 0)
                Input::FeedGamepadButton(button, e.type == SDL_CONTROLLERBUTTONDOWN);
            break;
        case SDL_CONTROLLERAXISMOTION:
            if (!IsOpenGamepad(e.caxis.which)) break;
            // SDL's stick y grows downwards; the game's grows upwards.
            if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX)
                Input::FeedGamepadAxis(0, StickValue(e.caxis.value));
            else if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY)
                Input::FeedGamepadAxis(1, -StickValue(e.caxis.value));
            break;
        default: break;
    }
}

}  // namespace mf
