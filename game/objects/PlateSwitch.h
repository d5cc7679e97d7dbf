// A pressure plate: a switch on the ground. A collider entering its trigger presses the plate down
// at once and raises the plate-on channel; a collider leaving lets it rise smoothly back and raises
// the plate-off channel. The plate does not count colliders: every enter presses, every leave
// releases. What a plate switches is up to the listeners of its channels.
#pragma once

#include <memory>

#include "engine/physics/Collider.h"
#include "engine/scene/Component.h"
#include "engine/scene/SceneObject.h"
#include "game/core/GameEvent.h"

namespace mf {

class PlateSwitch : public Component {
    MF_TYPE(PlateSwitch)
public:
    void OnCreate() override;
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerLeave(Collider& other) override;

    // The moving plate (the first child of the switch), for tests and diagnostics.
    SceneObject* Plate() const { return _plate.Get(); }
    Vec3 OffPosition() const { return _offPosition; }

private:
    Routine PlateRise();

    float _switchHeight = 0.1f;
    float _riseTime = 0.5f;
    std::shared_ptr<VoidEvent> _plateOn;
    std::shared_ptr<VoidEvent> _plateOff;
    Ref<SceneObject> _plate;
    Vec3 _offPosition;
};

}  // namespace mf
