// The main scene's menus driven the way a player drives them: the first-start privacy question,
// the gear button, Esc, the keyboard and the gamepad through the pause menu and the settings.
#include <SDL2/SDL_scancode.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "engine/audio/AudioClipLoader.h"
#include "engine/data/AssetStore.h"
#include "engine/input/Input.h"
#include "engine/physics/PhysicsSettings.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/prefs/PrefsSystem.h"
#include "engine/render/PngLoader.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIRect.h"
#include "game/GameTypes.h"
#include "game/core/GameSession.h"
#include "game/player/PauseMenu.h"
#include "game/ui/GameSettings.h"
#include "tests/support/FixedStep.h"
#include "tests/support/TempFolder.h"

namespace mf::test {
namespace {

namespace fs = std::filesystem;
using Panel = PauseMenu::Panel;

// Plays the shipped scene's menus through fed input and checks the open panel, the focus, the time
// scale and the stored settings. Each test calls Load first, which opens a progress file in a
// folder of its own, adds the systems, loads the scene and runs one frame. Key, Pad, Stick and
// ClickOn then go through Frame, which hands input to the static Input state before the scene
// runs. That state is shared by the whole process, so it is reset before and after each test.
class Menus : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterGameTypes();
        Input::Reset();
        scene.SetScreen({1280, 720});
        save = folder.Path();
    }
    void TearDown() override {
        Input::Reset();
        fs::remove_all(save);
    }

    // Loads and starts the main scene; `answered` stores a privacy answer first, as on a later start.
    void Load(bool answered) {
        // The inner prefs hides the member of the same name and closes at the end of this block,
        // before the same file is opened again as the scene's store. Both answers are stored as 0,
        // a refusal, which still counts as having answered.
        if (answered) {
            Prefs prefs(save / "progress.db");
            prefs.SetInt("AdsConsent", 0);
            prefs.SetInt("StatsConsent", 0);
        }
        const fs::path assets = fs::path(MOWFIELD_SOURCE_ASSETS);
        // The system owns the store; the member only points at it, so tests read the very values
        // the menus write.
        prefs = &scene.Systems().Add<PrefsSystem>(std::make_unique<Prefs>(save / "progress.db")).Store();
        scene.Systems().Add<GameSession>().startNewGame = true;
        PhysicsWorld::Install(scene, LoadPhysicsSettings(assets / "physics.json"));
        AssetStore store(assets);
        RegisterImageLoaders(store);
        RegisterAudioLoaders(store);
        store.LoadScene(scene, assets / "scenes/main.json");
        SceneObject* menus = scene.Find("Menus");
        ASSERT_NE(menus, nullptr);
        menu = menus->FindComponent<PauseMenu>();
        settings = menus->FindComponent<GameSettings>();
        ASSERT_NE(menu, nullptr);
        ASSERT_NE(settings, nullptr);
        Frame();
    }

    // The order matters: BeginFrame opens the new input frame, feed fills it, and only then does
    // the scene run and see it. Called without an argument, it is a frame with no new input.
    void Frame(const std::function<void()>& feed = [] {}) {
        Input::BeginFrame();
        feed();
        scene.Frame().Run(FRAME_DT);
    }
    // Press and release take a frame each, so two calls with the same key count as two presses.
    void Key(int scancode) {
        Frame([&] { Input::FeedKey(scancode, true); });
        Frame([&] { Input::FeedKey(scancode, false); });
    }
    void Pad(GamepadButton button) {
        Frame([&] { Input::FeedGamepadButton(static_cast<int>(button), true); });
        Frame([&] { Input::FeedGamepadButton(static_cast<int>(button), false); });
    }
    // The stick goes back to the centre in a second frame, so the next push is a new step. A
    // negative y is downwards.
    void Stick(Vec2 direction) {
        Frame([&] {
            Input::FeedGamepadAxis(0, direction.x);
            Input::FeedGamepadAxis(1, direction.y);
        });
        Frame([&] {
            Input::FeedGamepadAxis(0, 0);
            Input::FeedGamepadAxis(1, 0);
        });
    }
    // A mouse click in the middle of a button, as the player makes it.
    void ClickOn(const char* path) {
        SceneObject* o = scene.Find(path);
        ASSERT_NE(o, nullptr) << path;
        const Rect2 r = o->FindComponent<UIRect>()->ScreenRect();
        // Mouse positions and ScreenRect share the same coordinates, so the middle needs no
        // conversion. A button at {18, 626, 76, 76} is clicked at (56, 664).
        const Vec2 at{r.x + r.Width / 2, r.y + r.Height / 2};
        Frame([&] {
            Input::FeedMouseMove(at);
            Input::FeedMouseButton(static_cast<int>(MouseButton::Left), true);
        });
        Frame([&] { Input::FeedMouseButton(static_cast<int>(MouseButton::Left), false); });
    }
    std::string FocusedName() const { return menu->Focused() ? menu->Focused()->GetObject().Name() : "none"; }

    // Declared before the scene and so destroyed after it, when the scene has let go of the open
    // progress file.
    test::TempFolder folder{"menus"};
    fs::path save;
    Scene scene;
    Prefs* prefs = nullptr;
    PauseMenu* menu = nullptr;
    GameSettings* settings = nullptr;
};

TEST_F(Menus, ANewInstallAsksThePrivacyQuestionFirstWithTheGameStopped) {
    Load(false);
    EXPECT_EQ(menu->Showing(), Panel::Privacy);
    EXPECT_EQ(scene.GetTime().Scale, 0.0f);
    Key(SDL_SCANCODE_ESCAPE);
    EXPECT_EQ(menu->Showing(), Panel::Privacy) << "the question waits for an answer";
    menu->Pause();  // a lost window focus
    EXPECT_EQ(menu->Showing(), Panel::Privacy);

    // Turn on statistics with the keyboard, leave ads off, continue with the gamepad.
    EXPECT_EQ(FocusedName(), "PrivacyAds");
    // Moves on from the ads switch without touching it, flips the statistics switch with Return,
    // and steps to Continue with the stick. One focus therefore serves the keyboard and the
    // gamepad alike.
    Key(SDL_SCANCODE_DOWN);
    EXPECT_EQ(FocusedName(), "PrivacyStats");
    Key(SDL_SCANCODE_RETURN);
    Stick({0, -1});
    EXPECT_EQ(FocusedName(), "Continue");
    EXPECT_FALSE(prefs->HasKey("AdsConsent")) << "nothing is stored before the answer";
    Pad(GamepadButton::A);
    EXPECT_EQ(menu->Showing(), Panel::None);
    EXPECT_EQ(scene.GetTime().Scale, 1.0f);
    // The fallback of -1 tells a stored refusal, 0, from a key that was never written.
    EXPECT_EQ(prefs->GetInt("AdsConsent", -1), 0);
    EXPECT_EQ(prefs->GetInt("StatsConsent", -1), 1);
}

TEST_F(Menus, TheGearAndEscapeOpenThePauseMenuAndStopTime) {
    Load(true);
    EXPECT_EQ(menu->Showing(), Panel::None);
    ClickOn("HUD/Gear");
    EXPECT_EQ(menu->Showing(), Panel::Menu);
    EXPECT_EQ(scene.GetTime().Scale, 0.0f);
    // One more frame, run wholly with the scale at 0, so the frame time read next is that of a
    // stopped game.
    Frame();
    EXPECT_EQ(scene.GetTime().FrameTime, 0.0f);
    ClickOn("Menus/Paused/Menu/Resume");
    EXPECT_EQ(menu->Showing(), Panel::None);
    EXPECT_EQ(scene.GetTime().Scale, 1.0f);

    Key(SDL_SCANCODE_ESCAPE);
    EXPECT_EQ(menu->Showing(), Panel::Menu);
    // B closes the menu, while Start both opens and closes it.
    Pad(GamepadButton::B);
    EXPECT_EQ(menu->Showing(), Panel::None);
    Pad(GamepadButton::Start);
    EXPECT_EQ(menu->Showing(), Panel::Menu);
    Pad(GamepadButton::Start);
    EXPECT_EQ(menu->Showing(), Panel::None);
}

TEST_F(Menus, TheKeyboardWalksIntoTheSettingsAndEveryChoiceIsStoredAtOnce) {
    Load(true);
    Key(SDL_SCANCODE_ESCAPE);
    EXPECT_EQ(FocusedName(), "Resume");
    Key(SDL_SCANCODE_DOWN);
    Key(SDL_SCANCODE_RETURN);
    ASSERT_EQ(menu->Showing(), Panel::Settings);
    EXPECT_EQ(FocusedName(), "Sound");

    Key(SDL_SCANCODE_RETURN);
    EXPECT_EQ(prefs->GetInt("SoundOn", -1), 0);
    Key(SDL_SCANCODE_DOWN);
    EXPECT_EQ(FocusedName(), "Volume");
    Key(SDL_SCANCODE_LEFT);
    Key(SDL_SCANCODE_LEFT);
    // Two presses to the left take off two steps and the one to the right gives one back, each
    // stored or readable at once.
    EXPECT_EQ(prefs->GetInt("Volume", -1), GameSettings::DEFAULT_VOLUME - 2 * GameSettings::VOLUME_STEP);
    Key(SDL_SCANCODE_RIGHT);
    EXPECT_EQ(settings->Volume(), GameSettings::DEFAULT_VOLUME - GameSettings::VOLUME_STEP);
    // Moves down one row at a time and flips each. Load stored 0 for both consents, so a single
    // press turns them to 1.
    for (const char* row : {"FrameRate", "Ads", "Stats"}) {
        Key(SDL_SCANCODE_DOWN);
        EXPECT_EQ(FocusedName(), row);
        Key(SDL_SCANCODE_RETURN);
    }
    EXPECT_EQ(prefs->GetInt("ShowFps", -1), 1);
    EXPECT_EQ(prefs->GetInt("AdsConsent", -1), 1);
    EXPECT_EQ(prefs->GetInt("StatsConsent", -1), 1);
    // From Stats the five steps up pass Ads, FrameRate, Volume and Sound, and the fifth goes over
    // the top to Back at the bottom.
    Key(SDL_SCANCODE_UP);
    Key(SDL_SCANCODE_UP);
    Key(SDL_SCANCODE_UP);
    Key(SDL_SCANCODE_UP);
    Key(SDL_SCANCODE_UP);
    EXPECT_EQ(FocusedName(), "Back") << "the focus wraps round";

    // Escape goes back one panel at a time, from the settings to the pause menu and then to the
    // game; time runs again only after the second.
    Key(SDL_SCANCODE_ESCAPE);
    EXPECT_EQ(menu->Showing(), Panel::Menu);
    Key(SDL_SCANCODE_ESCAPE);
    EXPECT_EQ(menu->Showing(), Panel::None);
    EXPECT_EQ(scene.GetTime().Scale, 1.0f);
}

TEST_F(Menus, ResetAsksFirstAndCancelWritesNothing) {
    Load(true);
    // A value to lose: it must survive the cancelled reset and be gone after the confirmed one.
    prefs->SetInt("Stars", 55);
    menu->Pause();
    menu->OpenSettings();
    ClickOn("Menus/Paused/Settings/Reset");
    ASSERT_EQ(menu->Showing(), Panel::ConfirmReset);
    EXPECT_EQ(FocusedName(), "No") << "the safe answer has the focus";
    Key(SDL_SCANCODE_RETURN);
    EXPECT_EQ(menu->Showing(), Panel::Settings);
    EXPECT_EQ(prefs->GetInt("Stars", 0), 55);
    EXPECT_FALSE(scene.QuitRequested());

    menu->AskReset();
    ClickOn("Menus/Paused/ConfirmReset/Yes");
    // With -1 as the fallback, a 0 shows that the reset leaves the key with a value of zero rather
    // than without one.
    EXPECT_EQ(prefs->GetInt("Stars", -1), 0);
    // A confirmed reset sets both the session's restart mark and the scene's quit request; after
    // the cancel above, no quit was requested.
    EXPECT_TRUE(scene.Systems().Find<GameSession>()->restartRequested);
    EXPECT_TRUE(scene.QuitRequested());
}

}  // namespace
}  // namespace mf::test
