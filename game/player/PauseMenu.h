// The pause menu, the settings panel and the first-start privacy question: one centred overlay
// over the HUD with one panel showing at a time.
//
// - The gear button on the HUD, Esc or the gamepad's Start opens the menu (Resume, Settings, Quit
//   on the desktop) and stops game time; losing the window focus does too. Resume gives back the
//   time scale from before.
// - Settings: sound on/off, volume, the frame-rate label, personalised ads, sharing anonymous
//   statistics, and resetting the progress behind a confirmation.
// - A new install (no privacy answer stored) starts with the privacy question, game time stopped,
//   before any ad or statistics request can be made; it closes only with an answer.
// - Arrows / W S or the gamepad's stick and pad move the focus, Enter or A presses, Left/Right
//   change the volume when it has the focus, Esc or B goes back one panel. Mouse and touch press the
//   buttons themselves. The overlay catches the pointer, so a press on it never steers.
#pragma once

#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace mf {

class GameSettings;
class SceneObject;
class UIButton;
class UISlider;
class UIText;

class PauseMenu : public Component {
    MF_TYPE(PauseMenu)
public:
    enum class Panel { None, Menu, Settings, ConfirmReset, Privacy };

    static constexpr Rgba FOCUS_COLOR{1.0f, 0.86f, 0.35f, 1};

    bool IsPaused() const { return _paused; }
    Panel Showing() const { return _panel; }
    // The focused button of the panel showing (nullptr when none).
    UIButton* Focused() const;

    // A run without a window cannot be asked the privacy question: it plays on with it unanswered
    // (nothing personalised, no statistics) instead of waiting for an answer. Before the first frame.
    void LeavePrivacyUnasked() { _askPrivacy = false; }

    // Opens the menu (when nothing else is showing) and stops game time.
    void Pause();
    // Closes every panel and lets time run again.
    void Resume();
    void OpenSettings();
    // Ends the game (desktop).
    void Quit();
    // One panel back: settings to the menu, the reset question to the settings, the menu to the game.
    void Back();

    void ToggleSound();
    void VolumeDown();
    void VolumeUp();
    void ToggleFps();
    void ToggleAds();
    void ToggleStats();
    void AskReset();
    void ConfirmReset();
    void CancelReset();

    void TogglePrivacyAds();
    void TogglePrivacyStats();
    // Stores the two privacy choices as they stand on the dialogue and lets the game start.
    void AnswerPrivacy();

    // Opens `panel` when the game starts, unless the privacy question comes first.
    void ShowAtStart(Panel panel) { _startPanel = panel; }

    void OnStart() override;
    void OnUpdate() override;

private:
    void Show(Panel panel);
    void StopTime();
    void RunTime();
    std::vector<Ref<UIButton>>* Items();
    void MoveFocus(int step);
    void ShowFocus();
    void Refresh();
    void ReadNavigation(int& vertical, int& horizontal);

    Ref<SceneObject> _overlay;
    Ref<SceneObject> _menuPanel;
    Ref<SceneObject> _settingsPanel;
    Ref<SceneObject> _confirmPanel;
    Ref<SceneObject> _privacyPanel;
    Ref<SceneObject> _quitButton;
    // Quit belongs to the desktop; phones leave through the system.
    bool _allowQuit = true;
    std::vector<Ref<UIButton>> _menuItems;
    std::vector<Ref<UIButton>> _settingsItems;
    std::vector<Ref<UIButton>> _confirmItems;
    std::vector<Ref<UIButton>> _privacyItems;
    // The settings row that Left/Right adjust.
    Ref<UIButton> _volumeItem;
    Ref<UISlider> _volumeSlider;
    Ref<UIText> _soundState;
    Ref<UIText> _volumeState;
    Ref<UIText> _fpsState;
    Ref<UIText> _adsState;
    Ref<UIText> _statsState;
    Ref<UIText> _privacyAdsState;
    Ref<UIText> _privacyStatsState;
    Ref<GameSettings> _settings;

    Panel _panel = Panel::None;
    Panel _startPanel = Panel::None;
    bool _askPrivacy = true;
    bool _paused = false;
    // The time scale to go back to.
    float _resumeScale = 1;
    int _focus = 0;
    // The privacy choices on the dialogue, off until the player turns them on.
    bool _privacyAds = false;
    bool _privacyStats = false;
    // The stick counts as one press each time it leaves the centre.
    bool _stickHeld = false;
};

}  // namespace mf
