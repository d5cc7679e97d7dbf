// A short kick of the game camera when the saw bursts a crate or cuts a fence: the camera jumps a
// few centimetres towards what it looks at and springs back within a tenth of a second, so the hit
// is felt. None while the character rides the vehicle, whose speed shakes enough already. It sits on
// the camera under the rig, whose own placement it leaves alone.
#pragma once

#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace mf {

class CameraPunch : public Component {
    MF_TYPE(CameraPunch)
public:
    // The response to a crate's burst or a fence's cut.
    void Punch();
    // The response to the booster channel: no punches while riding.
    void OnMountGrassCutter(bool value);

    // Seconds left of the punch running now (0: none).
    float Left() const { return _left; }

    void OnUpdate() override;

private:
    float _distance = 0.06f;  // world units at the kick
    float _duration = 0.1f;
    bool _riding = false;
    float _left = 0;
};

}  // namespace mf
