#include "engine/ui/UISlider.h"

#include <algorithm>

namespace mf {

void UISlider::SetValue(float v) {
    value = Clamp(v, std::min(minValue, maxValue), std::max(minValue, maxValue));
    UpdateFill();
}

float UISlider::NormalizedValue() const {
    return minValue == maxValue ? 0.0f : Clamp01((value - minValue) / (maxValue - minValue));
}

// The designed value shows from the first frame, before any code has set one.
void UISlider::OnCreate() { SetValue(value); }

void UISlider::UpdateFill() {
    UIRect* fill = fillRect.Get();
    if (!fill) return;
    float n = NormalizedValue();
    switch (direction) {
        case SliderDirection::LeftToRight:
            fill->anchorMin.x = 0;
            fill->anchorMax.x = n;
            break;
        case SliderDirection::RightToLeft:
            fill->anchorMin.x = 1 - n;
            fill->anchorMax.x = 1;
            break;
        case SliderDirection::BottomToTop:
            fill->anchorMin.y = 0;
            fill->anchorMax.y = n;
            break;
        case SliderDirection::TopToBottom:
            fill->anchorMin.y = 1 - n;
            fill->anchorMax.y = 1;
            break;
    }
}

MF_REFLECT(UISlider) {
    MF_FIELD(minValue);
    MF_FIELD(maxValue);
    MF_FIELD(value);
    MF_FIELD(fillRect);
    MF_FIELD(direction);
    MF_METHOD(SetValue);
}

}  // namespace mf
