/*
 * Shows the mowed share of the current field, 1 - GrassLeft, so 0.25 left standing reads 0.75.
 * Completion starts a routine that takes the slider over: while _isTransition is set the per-frame
 * update stands aside, since it would otherwise overwrite the full and draining values with the
 * field's own.
 */
#include "game/ui/UIMowedGrassSlider.h"

#include "engine/core/Math.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/UISlider.h"
#include "game/core/FrameStage.h"
#include "game/field/FieldData.h"
#include "game/level/LevelManager.h"

namespace mf {

void UIMowedGrassSlider::OnCreate() { _slider = GetObject().FindComponentInChildren<UISlider>(true); }

void UIMowedGrassSlider::OnAfterUpdate() {
    if (_isTransition) return;
    LevelManager* level = LevelManager::Instance();
    UISlider* slider = _slider.Get();
    if (!level || !slider) return;
    if (const FieldData* field = level->CurrentField()) slider->SetValue(1 - field->GrassLeft);
}

void UIMowedGrassSlider::OnFieldCompleted(int /*levlel*/) { StartRoutine(Transition()); }

Routine UIMowedGrassSlider::Transition() {
    if (UISlider* s = _slider.Get()) s->SetValue(1);
    _isTransition = true;
    // Full for two delays, then draining for one: 3 seconds in all with the default of 1.
    co_await WaitSeconds(2 * _delayDuration);
    const float d = _delayDuration;
    for (const EasedStep step : EasedMove(d, GetTime())) {
        if (UISlider* s = _slider.Get()) s->SetValue(step.EasedLeft());
        co_await NextFrame();
    }
    _isTransition = false;
}

MF_REFLECT(UIMowedGrassSlider) {
    t.Stage(FrameStage::Presentation);
    MF_FIELD(_delayDuration);
    MF_METHOD(OnFieldCompleted);
}

}  // namespace mf
