/*
 * Decides whether a button can be clicked and tints its graphic to match. The look is worked out
 * afresh on each ApplyLook call, so nothing has to be told when a canvas group above changes its
 * flag.
 */
#include "engine/ui/UIButton.h"

#include "engine/scene/SceneObject.h"
#include "engine/ui/UICanvasGroup.h"

namespace mf {

void UIButton::Click() { OnClick.Call(ButtonClick{}); }

bool UIButton::IsInteractable() const {
    if (!Interactable || !IsActiveAndEnabled()) return false;
    for (const SceneObject* o = &GetObject(); o; o = o->Parent())
        if (auto* g = o->FindComponent<UICanvasGroup>(); g && g->Enabled() && !g->Interactable) return false;
    return true;
}

UIGraphic* UIButton::TargetGraphic() const {
    if (UIGraphic* g = Graphic.Get()) return g;
    return GetObject().FindComponent<UIGraphic>();
}

void UIButton::ApplyLook(bool pressed) {
    UIGraphic* g = TargetGraphic();
    if (!g) return;
    // Being non-interactable wins over being pressed, so a button locked while held turns to its
    // disabled colour on the next call.
    g->SetTint(!IsInteractable() ? DisabledColor : pressed ? PressedColor : NormalColor);
}

// A hidden button leaves its graphic as designed, not stuck in the look it had last.
void UIButton::OnDisable() {
    if (UIGraphic* g = TargetGraphic()) g->SetTint(Rgba::White());
}

MF_REFLECT(UIButton) {
    MF_FIELD(Interactable);
    MF_FIELD(OnClick);
    MF_FIELD(Graphic);
    MF_FIELD(NormalColor);
    MF_FIELD(PressedColor);
    MF_FIELD(DisabledColor);
    MF_METHOD(Click);
}

}  // namespace mf
