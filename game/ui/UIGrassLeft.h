// A slider that shows the share of grass still standing on the current field, every frame.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace mf {

class UISlider;

class UIGrassLeft : public Component {
    MF_TYPE(UIGrassLeft)
public:
    void OnCreate() override;
    // After the level manager has counted this frame's cuts.
    void OnAfterUpdate() override;

private:
    Ref<UISlider> _slider;
};

}  // namespace mf
