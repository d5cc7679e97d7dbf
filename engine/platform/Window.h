// The game window: an SDL2 window with an OpenGL 3.3 core (or OpenGL ES 3.0) context made current on
// the calling thread, and the event pump that feeds engine/input and keeps Screen at the drawable size.
//
// Without a display SDL falls back to its offscreen driver (EGL on Mesa's software GL). A player who
// starts the game there would get no window at all, so Open refuses it unless the caller allows it
// (tests, or SDL_VIDEODRIVER=offscreen set on purpose).
#pragma once

#include <memory>
#include <string>

#include "engine/core/Platform.h"

struct SDL_Window;
union SDL_Event;

namespace mf {

enum class GLFlavor { Core33, ES30 };

struct WindowOptions {
    std::string Title = "Mowfield";
    int Width = 1280;  // in window points; the drawable may be larger on high-DPI screens
    int Height = 720;
    bool Fullscreen = false;
    bool Vsync = true;
    bool Resizable = true;
    // Never shown: for rendering tests.
    bool Hidden = false;
    // The browser has WebGL 2, an OpenGL ES 3.0.
    GLFlavor Flavor = PLATFORM_BROWSER ? GLFlavor::ES30 : GLFlavor::Core33;
    // Accept SDL's offscreen driver when there is no display.
    bool AllowOffscreen = false;
};

class Window {
public:
    // A window with a current GL context, or nullptr with `error` saying why (no display, no GL).
    static std::unique_ptr<Window> Open(const WindowOptions& options, std::string& error);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Starts the input frame and feeds it this frame's events; handles the fullscreen keys (F11,
    // Alt+Enter), focus, resizing and closing.
    void PumpEvents();
    // Shows what was drawn this frame.
    void Swap();

    // The player closed the window (or the system asked the game to quit).
    bool CloseRequested() const { return _closeRequested; }
    bool HasFocus() const { return _hasFocus; }
    // The window lost / regained the input focus during the last PumpEvents.
    bool FocusLostThisFrame() const { return _focusLost; }
    bool FocusGainedThisFrame() const { return _focusGained; }

    // Whether swaps wait for the display (asked for and granted by the driver).
    bool Vsync() const { return _vsync; }
    bool Fullscreen() const { return _fullscreen; }
    void SetFullscreen(bool fullscreen);
    void ToggleFullscreen() { SetFullscreen(!_fullscreen); }

    // The GL framebuffer size in pixels: the game's screen size, which the frame loop hands to the scene.
    int DrawableWidth() const { return _drawableWidth; }
    int DrawableHeight() const { return _drawableHeight; }
    GLFlavor Flavor() const { return _flavor; }
    // SDL's video driver in use ("x11", "wayland", "offscreen", ...).
    const char* VideoDriver() const;

    // Feeds one event as PumpEvents would (tests push synthetic events through here).
    void HandleEvent(const SDL_Event& event);

private:
    // The parts of HandleEvent: the window's own events, keys, mouse and touch, the gamepad.
    void HandleWindowEvent(const SDL_Event& event);
    void HandleKey(const SDL_Event& event);
    void HandlePointer(const SDL_Event& event);
    void HandleGamepad(const SDL_Event& event);
    Window() = default;
    void RefreshDrawableSize();
    void OpenFirstGamepad();
    bool IsOpenGamepad(int instanceId) const;

    SDL_Window* _window = nullptr;
    void* _context = nullptr;
    void* _gamepad = nullptr;
    GLFlavor _flavor = GLFlavor::Core33;
    int _drawableWidth = 0;
    int _drawableHeight = 0;
    int _pointWidth = 0;
    int _pointHeight = 0;
    bool _vsync = false;
    bool _fullscreen = false;
    bool _closeRequested = false;
    bool _hasFocus = true;
    bool _focusLost = false;
    bool _focusGained = false;
};

}  // namespace mf
