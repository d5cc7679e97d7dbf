/*
 * Shows one panel at a time, holds game time still while one is up, and lets keyboard and gamepad
 * work the buttons. Show is the single path between panels: it switches the objects, stops or
 * restarts time and resets the focus, which keeps _panel, the screen and the time scale in step.
 * The settings handlers write to GameSettings and then call Refresh, which rewrites the labels
 * from what the settings now report. OnUpdate turns input into going back, moving the focus,
 * changing the volume or clicking the focused button.
 */
#include "game/player/PauseMenu.h"

#include <SDL2/SDL_scancode.h>

#include <cmath>

#include "engine/input/Input.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/sdk/AdClient.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UISlider.h"
#include "engine/ui/UIText.h"
#include "game/ui/GameSettings.h"

namespace mf {

namespace {

// The gap between the two thresholds makes one push one step: after passing 0.6 the stick has to
// fall below 0.3 before it counts again, so wobbling around 0.5 does nothing.
constexpr float STICK_PRESS = 0.6f;
constexpr float STICK_RELEASE = 0.3f;

void SetActive(const Ref<SceneObject>& o, bool active) {
    if (SceneObject* object = o.Get()) object->SetActive(active);
}

void SetState(const Ref<UIText>& label, bool on) {
    if (UIText* text = label.Get()) text->SetText(on ? "On" : "Off");
}

}  // namespace

void PauseMenu::OnStart() {
    // A reference set in scene data wins; the object's own component is the fallback.
    if (!_settings) _settings = GetObject().FindComponent<GameSettings>();
    SetActive(_quitButton, _allowQuit);
    GameSettings* settings = _settings.Get();
    // The question needs settings to store its answer, so without them the start panel opens
    // directly.
    Show(_askPrivacy && settings && !settings->PrivacyAnswered() ? Panel::Privacy : _startPanel);
}

// ---- panels and time ------------------------------------------------------------------------

void PauseMenu::StopTime() {
    // Going from one panel to another calls this again. Without the guard the second call would
    // save a scale of 0, and resuming would leave the game frozen.
    if (_paused) return;
    _paused = true;
    Time& time = GetScene().GetTime();
    _resumeScale = time.Scale;
    time.Scale = 0;
}

void PauseMenu::RunTime() {
    if (!_paused) return;
    _paused = false;
    // Restores the scale found at the pause, so a game slowed to 0.5 resumes at 0.5. A scale set
    // by other code during the pause is overwritten.
    GetScene().GetTime().Scale = _resumeScale;
}

void PauseMenu::Show(Panel panel) {
    _panel = panel;
    SetActive(_overlay, panel != Panel::None);
    SetActive(_menuPanel, panel == Panel::Menu);
    SetActive(_settingsPanel, panel == Panel::Settings);
    SetActive(_confirmPanel, panel == Panel::ConfirmReset);
    SetActive(_privacyPanel, panel == Panel::Privacy);
    if (panel == Panel::None)
        RunTime();
    else
        StopTime();
    // The old index may lie past the end of the new panel's list, so it is reset before ShowFocus
    // colours the items.
    _focus = 0;
    Refresh();
    ShowFocus();
}

void PauseMenu::Pause() {
    // Ignored while a panel is open; otherwise a pause call would throw the player from the
    // settings back to the menu.
    if (_panel == Panel::None) Show(Panel::Menu);
}

void PauseMenu::Resume() {
    // The privacy question waits for its answer.
    if (_panel != Panel::Privacy) Show(Panel::None);
}

void PauseMenu::OpenSettings() { Show(Panel::Settings); }

void PauseMenu::Quit() {
    // Checked here as well as on the button, because the method can be called by name.
    if (_allowQuit) GetScene().RequestQuit();
}

void PauseMenu::Back() {
    // Goes up one level: confirmation to settings, settings to menu, menu to game. The privacy
    // panel stays, as leaving it takes an answer.
    switch (_panel) {
        case Panel::Menu: Show(Panel::None); break;
        case Panel::Settings: Show(Panel::Menu); break;
        case Panel::ConfirmReset: Show(Panel::Settings); break;
        case Panel::Privacy:
        case Panel::None: break;
    }
}

// ---- settings --------------------------------------------------------------------------------

void PauseMenu::ToggleSound() {
    if (GameSettings* s = _settings.Get()) s->SetSoundOn(!s->SoundOn());
    Refresh();
}

void PauseMenu::VolumeDown() {
    // No limit is applied here; the range is up to SetVolume, and Refresh then shows the value it
    // kept.
    if (GameSettings* s = _settings.Get()) s->SetVolume(s->Volume() - GameSettings::VOLUME_STEP);
    Refresh();
}

void PauseMenu::VolumeUp() {
    if (GameSettings* s = _settings.Get()) s->SetVolume(s->Volume() + GameSettings::VOLUME_STEP);
    Refresh();
}

void PauseMenu::ToggleFps() {
    if (GameSettings* s = _settings.Get()) s->SetShowFps(!s->ShowFps());
    Refresh();
}

void PauseMenu::ToggleAds() {
    if (GameSettings* s = _settings.Get()) s->SetAdsConsent(!s->AdsConsent());
    Refresh();
}

void PauseMenu::ToggleStats() {
    if (GameSettings* s = _settings.Get()) s->SetStatsConsent(!s->StatsConsent());
    Refresh();
}

void PauseMenu::AskReset() { Show(Panel::ConfirmReset); }

void PauseMenu::ConfirmReset() {
    // Without settings nothing is reset, yet the panel still closes.
    if (GameSettings* s = _settings.Get()) s->ResetProgress();
    Show(Panel::Settings);
}

void PauseMenu::CancelReset() { Show(Panel::Settings); }

void PauseMenu::TogglePrivacyAds() {
    // Changes only the menu's own flag. Nothing reaches the settings until AnswerPrivacy passes
    // both flags on together.
    _privacyAds = !_privacyAds;
    Refresh();
}

void PauseMenu::TogglePrivacyStats() {
    _privacyStats = !_privacyStats;
    Refresh();
}

void PauseMenu::AnswerPrivacy() {
    // Called from another panel, this would record choices the player was not being asked about.
    if (_panel != Panel::Privacy) return;
    if (GameSettings* s = _settings.Get()) s->AnswerPrivacy(_privacyAds, _privacyStats);
    Show(Panel::None);
}

void PauseMenu::Refresh() {
    if (GameSettings* s = _settings.Get()) {
        SetState(_soundState, s->SoundOn());
        SetState(_fpsState, s->ShowFps());
        SetState(_adsState, s->AdsConsent());
        SetState(_statsState, s->StatsConsent());
        if (UIText* text = _volumeState.Get()) text->SetText("", s->Volume());
        if (UISlider* slider = _volumeSlider.Get()) slider->SetValue(static_cast<float>(s->Volume()));
    }
    // These come from the menu's own flags, so they are updated even when there are no settings.
    SetState(_privacyAdsState, _privacyAds);
    SetState(_privacyStatsState, _privacyStats);
}

// ---- keyboard and gamepad ----------------------------------------------------------------------

std::vector<Ref<UIButton>>* PauseMenu::Items() {
    switch (_panel) {
        case Panel::Menu: return &_menuItems;
        case Panel::Settings: return &_settingsItems;
        case Panel::ConfirmReset: return &_confirmItems;
        case Panel::Privacy: return &_privacyItems;
        case Panel::None: return nullptr;
    }
    return nullptr;
}

UIButton* PauseMenu::Focused() const {
    // Items hands out a modifiable list and so is not const; the list is only read here.
    auto* items = const_cast<PauseMenu*>(this)->Items();
    if (!items || _focus < 0 || _focus >= static_cast<int>(items->size())) return nullptr;
    return (*items)[_focus].Get();
}

void PauseMenu::MoveFocus(int step) {
    auto* items = Items();
    if (!items || items->empty()) return;
    const int count = static_cast<int>(items->size());
    // Skip buttons that are switched off (Quit where there is none).
    for (int tries = 0; tries < count; ++tries) {
        // Adding count keeps the remainder from going negative: from 0 with step -1 and 4 items,
        // (0 - 1 + 4) % 4 is 3. If no button can be used, the loop ends after a full round, back
        // where it began.
        _focus = (_focus + step + count) % count;
        UIButton* b = (*items)[_focus].Get();
        if (b && b->IsInteractable()) break;
    }
    ShowFocus();
}

void PauseMenu::ShowFocus() {
    auto* items = Items();
    if (!items) return;
    // Overwrites NormalColor on every item, so a colour set on these buttons elsewhere does not
    // last.
    for (int i = 0; i < static_cast<int>(items->size()); ++i)
        if (UIButton* b = (*items)[i].Get()) b->NormalColor = i == _focus ? FOCUS_COLOR : Rgba::White();
}

// Up and right give 1, down and left give -1. When opposite keys go down in the same frame, down
// and right win because they are read later.
void PauseMenu::ReadNavigation(int& vertical, int& horizontal) {
    vertical = 0;
    horizontal = 0;
    if (Input::GetKeyDown(SDL_SCANCODE_UP) || Input::GetKeyDown(SDL_SCANCODE_W) ||
        Input::GetGamepadButtonDown(GamepadButton::DpadUp))
        vertical = 1;
    if (Input::GetKeyDown(SDL_SCANCODE_DOWN) || Input::GetKeyDown(SDL_SCANCODE_S) ||
        Input::GetGamepadButtonDown(GamepadButton::DpadDown))
        vertical = -1;
    if (Input::GetKeyDown(SDL_SCANCODE_LEFT) || Input::GetKeyDown(SDL_SCANCODE_A) ||
        Input::GetGamepadButtonDown(GamepadButton::DpadLeft))
        horizontal = -1;
    if (Input::GetKeyDown(SDL_SCANCODE_RIGHT) || Input::GetKeyDown(SDL_SCANCODE_D) ||
        Input::GetGamepadButtonDown(GamepadButton::DpadRight))
        horizontal = 1;
    const Vec2 stick = Input::GamepadLeftStick();
    // The larger axis counts, not the vector's length: a diagonal (0.5, 0.5) has reach 0.5 and is
    // no press.
    const float reach = std::max(std::fabs(stick.x), std::fabs(stick.y));
    if (!_stickHeld && reach > STICK_PRESS) {
        _stickHeld = true;
        // A push moves along one axis only, the stronger, with ties going to vertical: (0.5, 0.7)
        // gives vertical 1.
        if (std::fabs(stick.y) >= std::fabs(stick.x))
            vertical = stick.y > 0 ? 1 : -1;
        else
            horizontal = stick.x > 0 ? 1 : -1;
    } else if (_stickHeld && reach < STICK_RELEASE) {
        _stickHeld = false;
    }
}

void PauseMenu::OnUpdate() {
    // While an ad is up, input belongs to the ad (and game time has stopped already).
    if (const AdClient* ads = GetScene().Systems().Find<AdClient>(); ads && ads->Showing()) return;
    const bool back = Input::EscapeDown() || Input::GetGamepadButtonDown(GamepadButton::B);
    const bool start = Input::GetGamepadButtonDown(GamepadButton::Start);
    if (_panel == Panel::None) {
        if (back || start) Pause();
        // Stops here so that the frame that opens the menu does not also navigate in it.
        return;
    }
    // Start closes only the main menu; on the other panels it does nothing.
    if (start && _panel == Panel::Menu) {
        Resume();
        return;
    }
    if (back) {
        Back();
        return;
    }
    int vertical = 0, horizontal = 0;
    ReadNavigation(vertical, horizontal);
    // Up arrives as 1 while indices grow downwards, hence the sign: up from item 2 calls
    // MoveFocus(-1) and lands on item 1.
    if (vertical != 0) MoveFocus(-vertical);  // the list runs top to bottom
    // Read after the move, so a confirm in the same frame acts on the newly focused button.
    UIButton* focused = Focused();
    if (horizontal != 0 && focused && focused == _volumeItem.Get()) {
        if (horizontal < 0)
            VolumeDown();
        else
            VolumeUp();
    }
    // A freshly opened panel focuses item 0 without checking that it can be used, so the check is
    // made here before the click.
    if ((Input::EnterDown() || Input::GetGamepadButtonDown(GamepadButton::A)) && focused && focused->IsInteractable())
        focused->Click();
}

MF_REFLECT(PauseMenu) {
    MF_FIELD(_overlay);
    MF_FIELD(_menuPanel);
    MF_FIELD(_settingsPanel);
    MF_FIELD(_confirmPanel);
    MF_FIELD(_privacyPanel);
    MF_FIELD(_quitButton);
    MF_FIELD(_allowQuit);
    MF_FIELD(_menuItems);
    MF_FIELD(_settingsItems);
    MF_FIELD(_confirmItems);
    MF_FIELD(_privacyItems);
    MF_FIELD(_volumeItem);
    MF_FIELD(_volumeSlider);
    MF_FIELD(_soundState);
    MF_FIELD(_volumeState);
    MF_FIELD(_fpsState);
    MF_FIELD(_adsState);
    MF_FIELD(_statsState);
    MF_FIELD(_privacyAdsState);
    MF_FIELD(_privacyStatsState);
    MF_FIELD(_settings);
    MF_METHOD(Pause);
    MF_METHOD(Resume);
    MF_METHOD(OpenSettings);
    MF_METHOD(Quit);
    MF_METHOD(Back);
    MF_METHOD(ToggleSound);
    MF_METHOD(VolumeDown);
    MF_METHOD(VolumeUp);
    MF_METHOD(ToggleFps);
    MF_METHOD(ToggleAds);
    MF_METHOD(ToggleStats);
    MF_METHOD(AskReset);
    MF_METHOD(ConfirmReset);
    MF_METHOD(CancelReset);
    MF_METHOD(TogglePrivacyAds);
    MF_METHOD(TogglePrivacyStats);
    MF_METHOD(AnswerPrivacy);
}

}  // namespace mf
