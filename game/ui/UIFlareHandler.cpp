/*
 * Moves a UI element from x = 0 to the screen's width over and over, with a pause before each
 * sweep. Enabling starts the routine and keeps its id, which disabling needs to stop it. Height
 * and depth are taken from the parent when the routine starts.
 */
#include "game/ui/UIFlareHandler.h"

#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/UIRect.h"

namespace mf {

void UIFlareHandler::OnCreate() { _rect = GetObject().FindComponent<UIRect>(); }

void UIFlareHandler::OnEnable() { _sweep = StartRoutine(FlareMovement()); }

void UIFlareHandler::OnDisable() {
    // Disabling only the component would leave the routine running; the sweep belongs to the enable.
    if (_sweep) StopRoutine(_sweep);
    _sweep = 0;
}

Vec3 UIFlareHandler::ParentPosition() const {
    if (SceneObject* parent = GetObject().Parent()) {
        if (auto* r = parent->FindComponent<UIRect>()) return r->WorldPosition();
        if (auto* c = parent->FindComponent<Canvas>()) return c->WorldPosition();
    }
    return _rect ? _rect->WorldPosition() : Vec3::Zero();
}

Routine UIFlareHandler::FlareMovement() {
    UIRect* rect = _rect.Get();
    if (!rect) co_return;
    const Vec3 parent = ParentPosition();
    Vec3 p{0, parent.y, parent.z};
    Vec3 target{static_cast<float>(GetScene().Screen().Width), parent.y, parent.z};
    rect->SetWorldPosition(p);
    co_await WaitSeconds(_coolDown);
    for (;;) {
        rect->SetWorldPosition(p);
        // Read again for each sweep, so a resized window takes effect at the next one. Speed is in
        // pixels per second: 1920 pixels at speed 960 take 2 seconds.
        const float w = static_cast<float>(GetScene().Screen().Width);
        target.x = w;
        const float d = w / _speed;
        for (const EasedStep step : EasedMove(d, GetTime())) {
            // On a 1000-pixel screen with Left at 0.25, x is 1000 - 1000 * 0.25 = 750.
            rect->SetWorldPosition(target + (p - target) * step.Left);
            co_await NextFrame();
        }
        const Vec3 now = rect->WorldPosition();
        p = {0, now.y, now.z};
        co_await WaitSeconds(_coolDown);
        co_await NextFrame();
    }
}

MF_REFLECT(UIFlareHandler) {
    MF_FIELD(_speed);
    MF_FIELD(_coolDown);
}

}  // namespace mf
