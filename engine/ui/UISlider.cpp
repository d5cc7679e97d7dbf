/*
 * Keeps a value within its range and shows it by moving the anchors of a fill rectangle. SetValue
 * does both; writing the fields directly leaves the fill as it was until the next SetValue.
 */
#include "engine/ui/UISlider.h"

#include <algorithm>

namespace mf {

void UISlider::SetValue(float v) {
    // Ordering the limits lets a range run backwards: with a minimum of 10 and a maximum of 0, a
    // value of 4 is kept and normalizes to 0.6.
    CurrentValue = Clamp(v, std::min(MinValue, MaxValue), std::max(MinValue, MaxValue));
    UpdateFill();
}

float UISlider::NormalizedValue() const {
    return MinValue == MaxValue ? 0.0f : Clamp01((CurrentValue - MinValue) / (MaxValue - MinValue));
}

// The designed value shows from the first frame, before any code has set one.
void UISlider::OnCreate() { SetValue(CurrentValue); }

void UISlider::UpdateFill() {
    UIRect* fill = FillRect.Get();
    if (!fill) return;
    float n = NormalizedValue();
    // Only the anchors along the direction change; the other axis keeps its design.
    switch (Direction) {
        case SliderDirection::LeftToRight:
            fill->AnchorMin.x = 0;
            fill->AnchorMax.x = n;
            break;
        case SliderDirection::RightToLeft:
            fill->AnchorMin.x = 1 - n;
            fill->AnchorMax.x = 1;
            break;
        case SliderDirection::BottomToTop:
            fill->AnchorMin.y = 0;
            fill->AnchorMax.y = n;
            break;
        case SliderDirection::TopToBottom:
            fill->AnchorMin.y = 1 - n;
            fill->AnchorMax.y = 1;
            break;
    }
}

MF_REFLECT(UISlider) {
    MF_FIELD(MinValue);
    MF_FIELD(MaxValue);
    MF_FIELD(CurrentValue);
    MF_FIELD(FillRect);
    MF_FIELD(Direction);
    MF_METHOD(SetValue);
}

}  // namespace mf
