// A bar that shows a value between its minimum and maximum by stretching its fill rectangle
// across its own rectangle (or its fill area): the fill's anchors span 0..normalised value along
// the slider's direction. HUD sliders are driven by code; they do not follow the pointer.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/ui/UIRect.h"

namespace mf {

enum class SliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

class UISlider : public Component {
    MF_TYPE(UISlider)
public:
    float MinValue = 0;
    float MaxValue = 1;
    float CurrentValue = 0;
    Ref<UIRect> FillRect;
    SliderDirection Direction = SliderDirection::LeftToRight;

    float Value() const { return CurrentValue; }
    // Clamps to MinValue..MaxValue and moves the fill.
    void SetValue(float v);
    // The value as a fraction of the range (0 when the range is empty).
    float NormalizedValue() const;

    void OnCreate() override;

private:
    void UpdateFill();
};

}  // namespace mf
