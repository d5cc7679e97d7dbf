#include "game/ui/UICompleteHandler.h"

#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/UIRect.h"

namespace mf {

void UICompleteHandler::OnCreate() {
    UIRect* rect = GetObject().FindComponent<UIRect>();
    _rect = rect;
    if (!rect) return;
    _targetPosition = rect->AnchoredPosition;
    WorkOutOffScreenPlaces(*rect);
    rect->AnchoredPosition = _zeroPosition;
}

// A phone turned over (or a window resized) changes the screen width the places off-screen are measured
// in: worked out again, a parked banner stays out of sight and a flying one lands where it should.
void UICompleteHandler::OnUpdate() {
    UIRect* rect = _rect.Get();
    if (!rect || GetScene().Screen().Width == _placedForWidth) return;
    const bool parked = rect->AnchoredPosition.x == _zeroPosition.x && rect->AnchoredPosition.y == _zeroPosition.y;
    const Vec2 now = rect->AnchoredPosition;
    WorkOutOffScreenPlaces(*rect);
    rect->AnchoredPosition = parked ? _zeroPosition : now;
}

void UICompleteHandler::WorkOutOffScreenPlaces(UIRect& rect) {
    _placedForWidth = GetScene().Screen().Width;
    rect.AnchoredPosition = _targetPosition;
    const Vec3 p = rect.WorldPosition();
    const float away = OFF_SCREEN_WIDTHS * static_cast<float>(_placedForWidth);
    rect.SetWorldPosition(p - Vec3{away, 0, 0});
    _onePosition = rect.AnchoredPosition;
    rect.SetWorldPosition(p + Vec3{away, 0, 0});
    _zeroPosition = rect.AnchoredPosition;
}

void UICompleteHandler::OnFieldComplete(int /*value*/) { StartRoutine(PopUp()); }

void UICompleteHandler::Place(Vec2 position, Vec3 scale) {
    if (UIRect* rect = _rect.Get()) {
        rect->AnchoredPosition = position;
        rect->GetTransform().SetLocalScale(scale);
    }
}

Routine UICompleteHandler::PopUp() {
    const Vec3 one{1, 1, 1};
    const float d = _duration;
    for (const EasedStep step : EasedMove(d, GetTime())) {
        const float s = step.EasedLeft();
        Place(_targetPosition + (_zeroPosition - _targetPosition) * s, one + (_zeroScale - one) * s);
        co_await NextFrame();
    }
    Place(_targetPosition, one);
    co_await WaitSeconds(d);
    for (const EasedStep step : EasedMove(d, GetTime())) {
        const float s = step.EasedLeft();
        Place(_onePosition + (_targetPosition - _onePosition) * s, _zeroScale + (one - _zeroScale) * s);
        co_await NextFrame();
    }
    // Parked on the right again for the next completion.
    Place(_zeroPosition, one);
}

MF_REFLECT(UICompleteHandler) {
    MF_FIELD(_duration);
    MF_METHOD(OnFieldComplete);
}

}  // namespace mf
