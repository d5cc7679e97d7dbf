/*
 * Drives a paused game through key, mouse and touch frames and checks that game time, steering and
 * timed view changes stand still until it resumes. The fixture adds an overlay and a pause menu to
 * the HUD of the steering rig, and the tests either press Escape or call Pause and Resume
 * directly. Results are read from the scene's time scale, the overlay's active flag, the
 * character's target direction and the camera's field of view.
 */
#include <SDL2/SDL_scancode.h>

#include "engine/ui/UIText.h"
#include "game/player/PauseMenu.h"
#include "tests/game/player/PlayerInputRig.h"
#include "tests/support/FieldOf.h"

namespace mf::test {
namespace {

// The HUD of the steering rig with the pause overlay: a dimmed full-screen panel with its label
// (the menu's panels and buttons are left out here; the main scene's menus are tested on their own).
class PauseTest : public PlayerInputRig {
protected:
    void SetUp() override {
        // The base set-up has to come first, since the overlay is created under its HUD.
        PlayerInputRig::SetUp();
        overlay = scene.CreateObject("Paused", hud);
        auto* panel = overlay->AddComponent<UIRect>();
        panel->AnchorMin = {0, 0};
        panel->AnchorMax = {1, 1};
        panel->SizeOffset = {0, 0};
        overlay->AddComponent<UIImage>()->Color = {0, 0, 0, 0.4f};
        scene.CreateObject("Label", overlay)->AddComponent<UIText>()->Content = "Paused";
        pause = hud->AddComponent<PauseMenu>();
        FieldOf<Ref<SceneObject>>(*pause, "_overlay") = overlay;
    }
    // Releases the key in a second frame, so the next call is a new press that can toggle the
    // pause back.
    void KeyFrame(int key) {
        Frame([&] { Input::FeedKey(key, true); });
        Frame([&] { Input::FeedKey(key, false); });
    }

    SceneObject* overlay = nullptr;
    PauseMenu* pause = nullptr;
};

TEST_F(PauseTest, EscapeStopsGameTimeAndShowsTheOverlayUntilPressedAgain) {
    Start();
    EXPECT_FALSE(overlay->ActiveSelf()) << "hidden while playing";
    KeyFrame(SDL_SCANCODE_ESCAPE);
    EXPECT_TRUE(pause->IsPaused());
    EXPECT_TRUE(overlay->ActiveSelf());
    EXPECT_EQ(scene.GetTime().Scale, 0.0f);
    Frame();
    EXPECT_EQ(scene.GetTime().FrameTime, 0.0f) << "no game time passes while paused";

    KeyFrame(SDL_SCANCODE_ESCAPE);
    EXPECT_FALSE(pause->IsPaused());
    EXPECT_FALSE(overlay->ActiveSelf());
    EXPECT_EQ(scene.GetTime().Scale, 1.0f);
    Frame();
    EXPECT_FLOAT_EQ(scene.GetTime().FrameTime, DT);
}

TEST_F(PauseTest, AClickOrATapOnTheOverlayNeverSteers) {
    struct Case {
        const char* what;
        bool tap;
    } cases[] = {{"mouse click", false}, {"tap", true}};
    Start();
    for (const Case& c : cases) {
        pause->Pause();
        // The unset value serves as a marker: it is compared with zero tolerance below, so any
        // direction written by the press would show.
        character->TargetDirection = UNSET_DIRECTION;
        if (c.tap)
            TouchFrame(0, {400, 300}, TouchPhase::Began);
        else
            MouseFrame({400, 300}, true);
        EXPECT_TRUE(pause->IsPaused()) << c.what << ": only the menu's buttons carry on";
        EXPECT_TRUE(JoyStickHidden()) << c.what << ": the press landed on the overlay";
        ExpectNear(character->TargetDirection, UNSET_DIRECTION, 0, c.what);
        if (c.tap)
            TouchFrame(0, {400, 300}, TouchPhase::Ended);
        else
            MouseFrame({400, 300}, false);
        // Lets a frame pass after the release while still paused, so the next case begins with no
        // press held.
        Frame();
        pause->Resume();
    }
}

TEST_F(PauseTest, TimedChangesWaitWhilePausedAndTheEarlierTimeScaleComesBack) {
    Start();
    scene.GetTime().Scale = 0.5f;
    input->OnMountGrassCutter(true);
    Frame();
    pause->Pause();  // as on a lost window focus
    // If this call stored the current scale again, it would remember 0 and Resume could not bring
    // back 0.5.
    pause->Pause();  // a second loss changes nothing
    Frame();         // shows the step already taken
    const float fieldOfView = cameras[0]->FieldOfView;
    // Proves the view change is still under way; a finished one would make the waiting check below
    // pass for nothing.
    EXPECT_LT(fieldOfView, PlayerInput::MOUNT_FIELD_OF_VIEW);
    for (int frame = 0; frame < 60; ++frame) Frame();
    EXPECT_FLOAT_EQ(cameras[0]->FieldOfView, fieldOfView) << "the view change waits";
    pause->Resume();
    EXPECT_EQ(scene.GetTime().Scale, 0.5f);
    // At half scale, 120 frames give the game time of 60 full-speed ones.
    for (int frame = 0; frame < 120; ++frame) Frame();
    EXPECT_FLOAT_EQ(cameras[0]->FieldOfView, PlayerInput::MOUNT_FIELD_OF_VIEW);
}

}  // namespace
}  // namespace mf::test
