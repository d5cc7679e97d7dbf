#include "engine/ui/UIButton.h"

#include "engine/scene/SceneObject.h"
#include "engine/ui/UICanvasGroup.h"

namespace mf {

void UIButton::Click() { onClick.Call(ButtonClick{}); }

bool UIButton::IsInteractable() const {
    if (!interactable || !IsActiveAndEnabled()) return false;
    for (const SceneObject* o = &GetObject(); o; o = o->Parent())
        if (auto* g = o->FindComponent<UICanvasGroup>(); g && g->Enabled() && !g->interactable) return false;
    return true;
}

UIGraphic* UIButton::TargetGraphic() const {
    if (UIGraphic* g = targetGraphic.Get()) return g;
    return GetObject().FindComponent<UIGraphic>();
}

void UIButton::ApplyLook(bool pressed) {
    UIGraphic* g = TargetGraphic();
    if (!g) return;
    g->SetTint(!IsInteractable() ? disabledColor : pressed ? pressedColor : normalColor);
}

// A hidden button leaves its graphic as designed, not stuck in the look it had last.
void UIButton::OnDisable() {
    if (UIGraphic* g = TargetGraphic()) g->SetTint(Rgba::White());
}

MF_REFLECT(UIButton) {
    MF_FIELD(interactable);
    MF_FIELD(onClick);
    MF_FIELD(targetGraphic);
    MF_FIELD(normalColor);
    MF_FIELD(pressedColor);
    MF_FIELD(disabledColor);
    MF_METHOD(Click);
}

}  // namespace mf
