// A slider that fills as the current field is mowed. When a field is completed it stays full for a
// moment, drains to empty, and then follows the new field.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace mf {

class UISlider;

class UIMowedGrassSlider : public Component {
    MF_TYPE(UIMowedGrassSlider)
public:
    // Response to the field-completed channel; the level number is not needed.
    void OnFieldCompleted(int levlel);

    bool IsTransition() const { return _isTransition; }

    void OnCreate() override;
    // After the level manager has counted this frame's cuts.
    void OnAfterUpdate() override;

private:
    Routine Transition();

    float _delayDuration = 1;
    Ref<UISlider> _slider;
    bool _isTransition = false;
};

}  // namespace mf
