// The floating on-screen joystick: a base placed under the finger where a press begins and a knob
// that follows the finger, held on the base's rim. It lives on a screen-space canvas, so a widget's
// world position is its screen position in pixels and touches are used as positions directly.
#pragma once

#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace mf {

class UIImage;
class UIRect;

class UIJoyStick : public Component {
    MF_TYPE(UIJoyStick)
public:
    // Shows the joystick with its base at `position` (screen pixels, z 0).
    void SwithcOn(Vec3 position);
    // The stick value for the finger at `position`: x to the right, y up the screen, length 0..1
    // (1 at the rim and beyond). Moves the knob.
    Vec3 UpdatePosition(Vec3 position);
    // Hides the joystick where it is.
    void SwithcOff();

    void OnStart() override;
    std::string MissingSceneData() const override;

private:
    std::vector<Ref<UIImage>> _joystickElements;
    // 0: the base (this object's rectangle), 1: the knob (its first descendant).
    std::vector<Ref<UIRect>> _rectTransforms;
};

}  // namespace mf
