#include "game/ui/UICollectableCounter.h"

#include "engine/core/Math.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/UIText.h"

namespace mf {

void UICollectableCounter::SetUp() {
    _label = GetObject().FindComponentInChildren<UIText>(true);
    // Captured once: the designed text is the prefix of every number shown from now on.
    _baseText = _label ? _label->Text() : std::string();
    _rectTransform = GetObject().FindComponent<UIRect>();
}

void UICollectableCounter::OnCollected(int value) {
    if (!_label) SetUp();
    _shown = value <= 0 ? -value : value;
    if (value > 0) {
        // Only one pop animates the counter: a new collection restarts it from the top.
        if (_pop) StopRoutine(_pop);
        _pop = StartRoutine(Pop());
    }
    if (UIText* label = _label.Get()) label->SetText(_baseText, _shown);
}

Routine UICollectableCounter::Pop() {
    UIRect* rect = _rectTransform.Get();
    if (!rect) co_return;
    Transform& t = rect->GetTransform();
    t.SetLocalScale(Vec3{POP_SCALE, POP_SCALE, POP_SCALE});
    for (const EasedStep step : EasedMove(POP_TIME, GetTime())) {
        const float s = 1 + (POP_SCALE - 1) * step.EasedLeft();
        t.SetLocalScale(Vec3{s, s, s});
        co_await NextFrame();
    }
}

MF_REFLECT(UICollectableCounter) { MF_METHOD(OnCollected); }

}  // namespace mf
