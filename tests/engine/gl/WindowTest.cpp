// The platform window: its GL context, the drawable size in Screen, and the event pump feeding input.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <optional>

#include "engine/input/Input.h"
#include "tests/engine/gl/GLFixture.h"

namespace mf {
namespace {

// Feeds hand-made SDL events to a Window and checks what reaches Input and the window's own flags.
// HandleEvent takes one event directly, while PumpEvents starts a new frame by clearing the
// per-frame focus flags and fetching what waits in SDL's queue. Input is shared by the whole
// program, so the fixture resets it on both sides of a test and no key or touch carries over. The
// last test opens its windows itself, with the display variables removed for its duration.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        Input::Reset();
        std::string error;
        window = OpenTestWindow(GLFlavor::Core33, error);
        ASSERT_TRUE(window) << error;
    }
    void TearDown() override { Input::Reset(); }

    SDL_Event WindowEvent(SDL_WindowEventID id) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = static_cast<Uint8>(id);
        return e;
    }
    SDL_Event Key(SDL_Scancode code, bool down, Uint16 mod = KMOD_NONE) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.keysym.scancode = code;
        e.key.keysym.mod = mod;
        return e;
    }

    std::unique_ptr<Window> window;
};

TEST_F(WindowTest, OpensAnOpenGL33CoreContextOfTheAskedSize) {
    EXPECT_TRUE(epoxy_is_desktop_gl());
    EXPECT_GE(epoxy_gl_version(), 33);
    EXPECT_EQ(window->DrawableWidth(), GLTest::SIZE);
    EXPECT_EQ(window->DrawableHeight(), GLTest::SIZE);
}

TEST_F(WindowTest, MouseEventsArriveInPixelsFromTheBottomLeft) {
    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    move.motion.x = 10;
    move.motion.y = 0;
    window->HandleEvent(move);
    // Positions refer to pixel centres. SDL's row 0 is the top one, so y = 0 becomes height - 0.5,
    // and x = 10 becomes 10.5.
    EXPECT_FLOAT_EQ(Input::MousePosition().x, 10.5f);
    EXPECT_FLOAT_EQ(Input::MousePosition().y, static_cast<float>(window->DrawableHeight()) - 0.5f);

    SDL_Event press{};
    press.type = SDL_MOUSEBUTTONDOWN;
    press.button.button = SDL_BUTTON_RIGHT;
    press.button.x = 3;
    press.button.y = 60;
    window->HandleEvent(press);
    // Input numbers the right button 1, unlike SDL, whose constant is 3. The press also moves the
    // pointer without a motion event.
    EXPECT_TRUE(Input::GetMouseButton(1));
    EXPECT_FLOAT_EQ(Input::MousePosition().y, static_cast<float>(window->DrawableHeight()) - 60.5f);
}

TEST_F(WindowTest, TouchesStayTouchesAndNeverPressTheMouse) {
    SDL_Event finger{};
    finger.type = SDL_FINGERDOWN;
    finger.tfinger.fingerId = 7;
    // SDL gives finger positions as fractions from the top left, so y = 0.25 ends up at 0.75 of
    // the height from the bottom.
    finger.tfinger.x = 0.25f;
    finger.tfinger.y = 0.25f;
    window->HandleEvent(finger);
    // The mouse event SDL would have made from the finger, were it allowed to.
    SDL_Event synthetic{};
    synthetic.type = SDL_MOUSEBUTTONDOWN;
    synthetic.button.which = SDL_TOUCH_MOUSEID;
    synthetic.button.button = SDL_BUTTON_LEFT;
    window->HandleEvent(synthetic);

    ASSERT_EQ(Input::TouchCount(), 1);
    const Touch* touch = Input::FindTouch(7);
    ASSERT_NE(touch, nullptr);
    EXPECT_EQ(touch->Phase, TouchPhase::Began);
    EXPECT_FLOAT_EQ(touch->Position.x, window->DrawableWidth() * 0.25f);
    EXPECT_FLOAT_EQ(touch->Position.y, window->DrawableHeight() * 0.75f);
    EXPECT_FALSE(Input::GetMouseButton(0));

    finger.type = SDL_FINGERUP;
    window->HandleEvent(finger);
    EXPECT_EQ(Input::FindTouch(7)->Phase, TouchPhase::Ended);
}

TEST_F(WindowTest, KeysAndTheGamepadStickReachInput) {
    window->HandleEvent(Key(SDL_SCANCODE_W, true));
    EXPECT_TRUE(Input::GetKey(SDL_SCANCODE_W));
    SDL_Event axis{};
    axis.type = SDL_CONTROLLERAXISMOTION;
    axis.caxis.axis = SDL_CONTROLLER_AXIS_LEFTY;
    // Almost the full range of the axis, so a zero reading cannot be put down to a dead zone.
    axis.caxis.value = -32767;
    window->HandleEvent(axis);  // no gamepad is open, so a stray axis event is not ours
    EXPECT_EQ(Input::GamepadLeftStick().y, 0.0f);
    window->HandleEvent(Key(SDL_SCANCODE_W, false));
    EXPECT_FALSE(Input::GetKey(SDL_SCANCODE_W));
}

TEST_F(WindowTest, LosingFocusIsReportedAndForgetsHeldInput) {
    window->HandleEvent(Key(SDL_SCANCODE_A, true));
    window->HandleEvent(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    EXPECT_FALSE(window->HasFocus());
    EXPECT_TRUE(window->FocusLostThisFrame());
    // Once focus is gone the key's release goes elsewhere, so a key kept as held would seem stuck
    // down.
    EXPECT_FALSE(Input::GetKey(SDL_SCANCODE_A));
    window->PumpEvents();
    EXPECT_FALSE(window->FocusLostThisFrame());
    window->HandleEvent(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
    EXPECT_TRUE(window->HasFocus());
    EXPECT_TRUE(window->FocusGainedThisFrame());
}

TEST_F(WindowTest, F11AndAltEnterToggleFullscreenButPlainEnterDoesNot) {
    const bool start = window->Fullscreen();
    window->HandleEvent(Key(SDL_SCANCODE_F11, true));
    EXPECT_NE(window->Fullscreen(), start);
    window->HandleEvent(Key(SDL_SCANCODE_RETURN, true, KMOD_LALT));
    EXPECT_EQ(window->Fullscreen(), start);
    window->HandleEvent(Key(SDL_SCANCODE_RETURN, true));
    EXPECT_EQ(window->Fullscreen(), start);
    EXPECT_GT(window->DrawableWidth(), 0);
}

TEST_F(WindowTest, ClosingTheWindowAsksTheGameToQuit) {
    EXPECT_FALSE(window->CloseRequested());
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    // This goes through SDL's queue, unlike the direct HandleEvent calls in the other tests, so
    // PumpEvents has to fetch it.
    SDL_PushEvent(&quit);
    window->PumpEvents();
    EXPECT_TRUE(window->CloseRequested());
}

// Restores an environment variable when it goes out of scope.
class ScopedUnset {
public:
    // Keeps the pointer and not a copy of the name, so the name must outlive the object, as a
    // string literal does. The value is copied before unsetenv, which may invalidate what getenv
    // returned.
    explicit ScopedUnset(const char* name) : _name(name) {
        if (const char* v = std::getenv(name)) _value = v;
        unsetenv(name);
    }
    ~ScopedUnset() {
        // An empty optional means the variable was not set, which differs from one set to an empty
        // string; only the latter is written back.
        if (_value) setenv(_name, _value->c_str(), 1);
    }

private:
    const char* _name;
    std::optional<std::string> _value;
};

TEST(WindowWithoutDisplay, RefusesWithAClearMessageUnlessOffscreenIsAllowed) {
    // Declared before the windows, these are destroyed after them, so the environment comes back
    // only once the offscreen window is gone.
    ScopedUnset driver("SDL_VIDEODRIVER"), display("DISPLAY"), wayland("WAYLAND_DISPLAY");
    WindowOptions o;
    o.Hidden = true;
    std::string error;
    EXPECT_EQ(Window::Open(o, error), nullptr);
    EXPECT_NE(error.find("no display"), std::string::npos) << error;
    EXPECT_NE(error.find("--headless"), std::string::npos) << error;

    o.AllowOffscreen = true;
    o.Width = o.Height = 32;
    std::unique_ptr<Window> offscreen = Window::Open(o, error);
    ASSERT_NE(offscreen, nullptr) << error;
    EXPECT_STREQ(offscreen->VideoDriver(), "offscreen");
}

}  // namespace
}  // namespace mf
