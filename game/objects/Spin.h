// Keeps an object turning about the world vertical axis at a constant rate, whatever heading changes
// its parent makes (the saw blades, turning decorations).
#pragma once

#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace mf {

class Spin : public Component {
    MF_TYPE(Spin)
public:
    void OnUpdate() override;

private:
    float _speed = 1;  // degrees per second
    Vec3 _previousForward;
};

}  // namespace mf
