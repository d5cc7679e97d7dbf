// A button: a press and release of the same pointer over it (the mouse or one finger) clicks it,
// which invokes its click responses in order. While held it shows its pressed colour and while not
// interactable its disabled colour, both as a tint over its target graphic.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Response.h"
#include "engine/ui/UIGraphic.h"

namespace mf {

// A click carries nothing.
struct ButtonClick {};
class ButtonClickedEvent : public Response<ButtonClick> {};

class UIButton : public Component {
    MF_TYPE(UIButton)
public:
    bool Interactable = true;
    ButtonClickedEvent OnClick;
    Ref<UIGraphic> Graphic;  // none: the graphic on the button's own object
    Rgba NormalColor{1, 1, 1, 1};
    Rgba PressedColor{0.78f, 0.78f, 0.78f, 1};
    Rgba DisabledColor{0.78f, 0.78f, 0.78f, 0.5f};

    // Invokes the click responses, as a completed press does (whether or not it is interactable).
    void Click();
    // Interactable, enabled on an active object, and no canvas group above it says otherwise.
    bool IsInteractable() const;
    UIGraphic* TargetGraphic() const;
    // Tints the target graphic for this frame; the UI system calls it before drawing.
    void ApplyLook(bool pressed);

    void OnDisable() override;
};

}  // namespace mf
