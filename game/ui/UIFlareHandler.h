// A light flare that sweeps across the screen from the left edge to the right, pauses, and sweeps
// again for as long as it is enabled. World x on a screen-overlay canvas is screen pixels.
#pragma once

#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace mf {

class UIRect;

class UIFlareHandler : public Component {
    MF_TYPE(UIFlareHandler)
public:
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    Routine FlareMovement();
    // The flare's parent's world position (its own when it has no laid-out parent).
    Vec3 ParentPosition() const;

    float _speed = 10;
    float _coolDown = 0.7f;
    Ref<UIRect> _rect;
    RoutineId _sweep = 0;
};

}  // namespace mf
