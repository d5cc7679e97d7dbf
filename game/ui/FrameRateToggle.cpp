/*
 * Switches the frame-rate label on and off, with the label object's own active state as the only
 * record; without a label, Shown is false and SetShown does nothing.
 */
#include "game/ui/FrameRateToggle.h"

#include "engine/input/Input.h"
#include "engine/scene/SceneObject.h"

namespace mf {

void FrameRateToggle::SetShown(bool shown) {
    if (SceneObject* label = _label.Get()) label->SetActive(shown);
}

bool FrameRateToggle::Shown() const {
    const SceneObject* label = _label.Get();
    return label && label->ActiveSelf();
}

void FrameRateToggle::OnUpdate() {
    if (Input::GetKeyDown(TOGGLE_KEY)) Toggle();
}

MF_REFLECT(FrameRateToggle) {
    MF_FIELD(_label);
    MF_METHOD(Toggle);
    MF_METHOD(Show);
    MF_METHOD(Hide);
}

}  // namespace mf
