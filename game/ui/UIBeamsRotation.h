// Turns a graphic (the beams behind the banner) steadily about the screen's normal.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace mf {

class UIRect;

class UIBeamsRotation : public Component {
    MF_TYPE(UIBeamsRotation)
public:
    void OnCreate() override;
    void OnUpdate() override;

private:
    float _speed = 10;  // degrees per second
    Ref<UIRect> _rect;
};

}  // namespace mf
