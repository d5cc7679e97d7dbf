/*
 * Runs the booster panel as a set of routines started by button presses, ad events and finished
 * fields. A free booster starts inside OnBoosterActivate; a paid one only asks for the ad there
 * and starts in OnRewardReceived. Both raise the booster event with true and start BoostTimer,
 * which counts down, raises it with false and brings the offer back. IsFirstBooster on the level
 * decides which path is taken, and also keeps loaded ads from sliding the panel in before the free
 * booster has been used.
 */
#include "game/ui/UIBoosterHandler.h"

#include <cstdlib>

#include "engine/scene/SceneObject.h"
#include "engine/sdk/AdClient.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/UIText.h"
#include "game/core/GameEvent.h"
#include "game/level/LevelManager.h"
#include "game/services/Rewarded.h"

namespace mf {

int UIBoosterHandler::CountdownLabel(float remaining) {
    // Whole seconds left, counting the one under way: 30 while 29 < r < 30, 1 in the last second
    // and in the step that runs out. A step in which no game time passes (the booster granted while
    // the rewarded ad is still up) leaves r on a whole number, which reads as that number, not one more.
    const int whole = static_cast<int>(remaining);
    // With 30 left and no time passed this gives 30; 29.98 falls through to 29 + 1 = 30, and a
    // last step of -0.01 gives 0 + 1 = 1.
    if (remaining > 0 && static_cast<float>(whole) == remaining) return whole;
    return whole + 1;
}

void UIBoosterHandler::OnStart() {
    _rect = GetObject().FindComponent<UIRect>();
    if (GetObject().ChildCount() > 0) _outline = GetObject().Child(0)->FindComponent<UIImage>();
    // Off-screen until there is a booster to offer.
    if (UIRect* rect = _rect.Get()) rect->AnchoredPosition.x += HIDDEN_X;
    // The activate button is up from the start, though still off-screen, so OfferedOnScreen has to
    // check the position as well.
    SetActive(true);
    if (AdClient* ads = GetScene().Systems().Find<AdClient>()) {
        auto self = WeakSelf();
        ads->RewardedEvents.Loaded.Subscribe([this](std::string_view u, const AdInfo& i) { OnRewardReady(u, i); },
                                             self);
        ads->RewardedEvents.RewardReceived.Subscribe(
            [this](std::string_view u, const AdReward& r, const AdInfo& i) { OnRewardReceived(u, r, i); }, self);
    }
}

bool UIBoosterHandler::OfferedOnScreen() const {
    const UIButton* activate = Button(1);
    const UIRect* rect = _rect.Get();
    // The panel slides in from the right, so x falls to -10; the 0.01 allows for rounding.
    return activate && rect && activate->GetObject().ActiveSelf() &&
           rect->AnchoredPosition.x <= _zeroPosition.x + 0.01f;
}

UIButton* UIBoosterHandler::Button(int index) const {
    // The list is filled through reflection and may be shorter than expected, so callers must
    // handle null. Index 0 is the face shown while a booster runs, index 1 the activate button.
    return index < static_cast<int>(_buttons.size()) ? _buttons[index].Get() : nullptr;
}

void UIBoosterHandler::SetActive(bool value) {
    // True means a booster is on offer: a solid outline with the activate button up. False dims
    // the outline to 0.6 alpha and shows the face with the countdown instead.
    if (UIImage* outline = _outline.Get()) outline->Color = value ? Rgba{1, 1, 1, 1} : _transparentWhite;
    if (UIButton* face = Button(0)) face->GetObject().SetActive(!value);
    if (UIButton* activate = Button(1)) activate->GetObject().SetActive(value);
}

void UIBoosterHandler::OnBoosterActivate() {
    LevelManager* level = LevelManager::Instance();
    if (!level) return;
    if (!level->IsFirstBooster) {
        // The booster starts when the reward arrives.
        if (AdClient* ads = GetScene().Systems().Find<AdClient>()) ads->ShowRewardedAd(Rewarded::adUnitId);
        return;
    }
    // Cleared before the event goes out, so the free booster is given once and the next press
    // leads to an ad.
    level->IsFirstBooster = false;
    if (_boosterEvent) _boosterEvent->Raise(true);
    StartRoutine(BoostTimer());
    // The free booster can start with the panel still hidden, so it slides in to show the
    // countdown.
    StartRoutine(Unhide());
    SetActive(false);
    level->LevelTimer = 0;
}

void UIBoosterHandler::OnRewardReady(std::string_view, const AdInfo&) {
    LevelManager* level = LevelManager::Instance();
    // Before the free booster is used a loaded ad does nothing here; afterwards it brings the
    // panel in, from wherever it stands.
    if (level && !level->IsFirstBooster) StartRoutine(Unhide());
}

void UIBoosterHandler::OnRewardReceived(std::string_view, const AdReward&, const AdInfo&) {
    if (LevelManager* level = LevelManager::Instance()) level->LevelTimer = 0;
    SetActive(false);
    if (_boosterEvent) _boosterEvent->Raise(true);
    StartRoutine(BoostTimer());
}

void UIBoosterHandler::OnFieldCompleted(int) {
    LevelManager* level = LevelManager::Instance();
    // Indexes 0 and 1 are turned away, so the free booster starts at index 2 at the earliest, and
    // only if it has not been used.
    if (!level || !level->IsFirstBooster || level->CurrentFieldIndex < 2) return;
    // Exactly what a press of the activate button does.
    if (UIButton* activate = Button(1)) activate->Click();
}

Routine UIBoosterHandler::BoostTimer() {
    _boosting = true;
    float r = _boostTime;
    while (r > 0) {
        // Game time is taken off before the label is set, so the loop ends in the step that brings
        // r to 0 or below, with the label at 1 for an ordinary frame.
        r -= GetTime().FrameTime;
        if (UIText* text = _text.Get()) text->SetText("", CountdownLabel(r));
        co_await NextFrame();
    }
    // Cleared before the event, so a listener that asks Boosting() already gets false.
    _boosting = false;
    if (_boosterEvent) _boosterEvent->Raise(false);
    AdClient* ads = GetScene().Systems().Find<AdClient>();
    // With another ad ready the panel stays in place to offer it.
    if (!ads || !ads->IsRewardedAdReady(Rewarded::adUnitId)) StartRoutine(Hide());
    // Hide takes the same _duration, so a panel that is leaving keeps its countdown face until it
    // is about out of sight.
    co_await WaitSeconds(_duration);
    SetActive(true);
}

Routine UIBoosterHandler::Unhide() {
    UIRect* rect = _rect.Get();
    if (!rect) co_return;
    const Vec2 start = rect->AnchoredPosition;
    const Vec2 end = _zeroPosition;
    for (const EasedStep step : EasedMove(_duration, GetTime())) {
        // The rect is fetched again in every step because the element may go away between frames.
        // EasedLeft is the share of the way still to go: 1 gives start, 0 gives end.
        if (UIRect* live = _rect.Get()) live->AnchoredPosition = end + (start - end) * step.EasedLeft();
        co_await NextFrame();
    }
    // Lands exactly on the resting place, whatever the last eased step left over.
    if (UIRect* live = _rect.Get()) live->AnchoredPosition = end;
}

Routine UIBoosterHandler::Hide() {
    // Unlike Unhide, this sets out from the fixed resting place, not from the current position.
    const Vec2 start = _zeroPosition;
    const Vec2 end{HIDDEN_X, 0};
    for (const EasedStep step : EasedMove(_duration, GetTime())) {
        if (UIRect* live = _rect.Get()) live->AnchoredPosition = end + (start - end) * step.EasedLeft();
        co_await NextFrame();
    }
    if (UIRect* live = _rect.Get()) live->AnchoredPosition = end;
}

MF_REFLECT(UIBoosterHandler) {
    MF_FIELD(_duration);
    MF_FIELD(_boosterEvent);
    MF_FIELD(_boostTime);
    MF_FIELD(_buttons);
    MF_FIELD(_text);
    MF_METHOD(OnBoosterActivate);
    MF_METHOD(OnFieldCompleted);
}

void UIBonusAvailable::OnStarCollect(int value) {
    // Looked up on this object on the first call when no button was assigned.
    if (!_button) _button = GetObject().FindComponent<UIButton>();
    // Restored totals arrive negated, so the sign is dropped: -30 and 30 both enable the button,
    // 24 disables it.
    if (UIButton* button = _button.Get()) button->Interactable = std::abs(value) >= BONUS_STARS;
}

MF_REFLECT(UIBonusAvailable) {
    MF_FIELD(_button);
    MF_METHOD(OnStarCollect);
}

}  // namespace mf
