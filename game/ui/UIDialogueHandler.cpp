/*
 * Fades a dialogue in while its first child bounces from small to oversized to full size, and
 * fades it out again on closing. Enabling starts both routines side by side; the bounce lasts two
 * fade times, so the group is opaque about halfway through it, and input is accepted at its end.
 * Closing takes input away first, then fades and switches the object off, which lets the next
 * enable play the entrance again.
 */
#include "game/ui/UIDialogueHandler.h"

#include "engine/core/Math.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/UICanvasGroup.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/UIText.h"
#include "game/level/LevelManager.h"

namespace mf {

void UIDialogueHandler::OnCreate() {
    _canvasGroup = GetObject().FindComponent<UICanvasGroup>();
    if (GetObject().ChildCount() > 0) _rect = GetObject().Child(0)->FindComponent<UIRect>();
}

void UIDialogueHandler::OnEnable() {
    LevelManager* level = LevelManager::Instance();
    UIText* text = _text.Get();
    // With no level manager, or while IsFirstBooster is set, the extra lines are left as they are
    // and the text is aligned left.
    if (level && !level->IsFirstBooster) {
        for (const Ref<UIRect>& r : _firstTimeInactive)
            if (UIRect* rect = r.Get()) rect->GetObject().SetActive(true);
        if (text) text->SetAlignment(HorizontalAlignment::Center, VerticalAlignment::Middle);
    } else if (text) {
        text->SetAlignment(HorizontalAlignment::Left, VerticalAlignment::Middle);
    }
    StartRoutine(FadeOut());
    StartRoutine(PopUp());
}

void UIDialogueHandler::Diasable() { StartRoutine(FadeIn()); }

void UIDialogueHandler::SetAlpha(float alpha) {
    if (UICanvasGroup* g = _canvasGroup.Get()) g->Alpha = alpha;
}

void UIDialogueHandler::SetBoxScale(float scale) {
    if (UIRect* r = _rect.Get()) r->GetTransform().SetLocalScale(Vec3{scale, scale, scale});
}

// Makes the dialogue appear.
Routine UIDialogueHandler::FadeOut() {
    const float d = _fadeTime;
    for (const EasedStep step : EasedMove(d, GetTime())) {
        SetAlpha(step.Progress());
        co_await NextFrame();
    }
    // Pins the exact end value, whatever the last step of the loop gave.
    SetAlpha(1);
}

Routine UIDialogueHandler::PopUp() {
    const float d = _fadeTime;
    for (const EasedStep step : EasedMove(d, GetTime())) {
        // With 1 left the scale is 1.2 - 0.4 * 1 = 0.8, with 0.5 left it is 1.0, and with nothing
        // left 1.2.
        SetBoxScale(BIG_SCALE + (SMALL_SCALE - BIG_SCALE) * step.EasedLeft());
        co_await NextFrame();
    }
    SetBoxScale(BIG_SCALE);
    for (const EasedStep step : EasedMove(d, GetTime())) {
        SetBoxScale(1 + (BIG_SCALE - 1) * step.EasedLeft());
        co_await NextFrame();
    }
    SetBoxScale(1);
    if (UICanvasGroup* g = _canvasGroup.Get()) g->Interactable = true;
}

// Makes the dialogue disappear.
Routine UIDialogueHandler::FadeIn() {
    if (UICanvasGroup* g = _canvasGroup.Get()) g->Interactable = false;
    const float d = _fadeTime;
    for (const EasedStep step : EasedMove(d, GetTime())) {
        SetAlpha(step.EasedLeft());
        co_await NextFrame();
    }
    SetAlpha(0);
    // Switching the object off ends every routine still running on it.
    GetObject().SetActive(false);
}

MF_REFLECT(UIDialogueHandler) {
    MF_FIELD(_fadeTime);
    MF_FIELD(_firstTimeInactive);
    MF_FIELD(_text);
    MF_METHOD(Diasable);
}

}  // namespace mf
