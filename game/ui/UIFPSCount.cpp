/*
 * Sums the rate of each frame and writes the mean once per batch, using unscaled time so that
 * slowed game time does not alter it.
 */
#include "game/ui/UIFPSCount.h"

#include <cfenv>
#include <cmath>

#include "engine/scene/SceneObject.h"
#include "engine/ui/UIText.h"

namespace mf {

long long UIFPSCount::Rounded(float rate) {
    // nearbyint follows the current rounding mode, which is to-nearest-even unless someone changed it.
    const int mode = std::fegetround();
    // Forces ties to even, so 60.5 gives 60 and 61.5 gives 62, then restores the caller's mode.
    std::fesetround(FE_TONEAREST);
    const long long n = static_cast<long long>(std::nearbyint(rate));
    std::fesetround(mode);
    return n;
}

void UIFPSCount::OnCreate() { _text = GetObject().FindComponent<UIText>(); }

void UIFPSCount::OnUpdate() {
    const float dt = GetTime().UnscaledFrameTime;
    ++_frameCount;
    // A zero frame time would divide by zero.
    if (dt > 0) _timer += 1 / dt;
    if (_frameCount < FRAMES) return;
    if (UIText* text = _text.Get()) text->SetText("", Rounded(_timer / static_cast<float>(_frameCount)));
    _timer = 0;
    _frameCount = 0;
}

MF_REFLECT(UIFPSCount) {}

}  // namespace mf
