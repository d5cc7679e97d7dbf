/*
 * Snaps the plate down on enter and eases it up on leave, with local zero as the raised position;
 * a rise still running is stopped first, or its next frame would overwrite the pressed position.
 */
#include "game/objects/PlateSwitch.h"

namespace mf {

void PlateSwitch::OnCreate() {
    if (GetObject().ChildCount() > 0) _plate = GetObject().Child(0);
    // With the default 0.1 this is (0, -0.1, 0).
    _offPosition = Vec3::Up() * -_switchHeight;
}

void PlateSwitch::OnTriggerEnter(Collider& /*other*/) {
    // Only rise routines run on a plate.
    StopAllRoutines();
    if (SceneObject* plate = _plate.Get()) plate->GetTransform().SetLocalPosition(_offPosition);
    if (_plateOn) _plateOn->Raise();
}

void PlateSwitch::OnTriggerLeave(Collider& /*other*/) {
    StartRoutine(PlateRise());
    if (_plateOff) _plateOff->Raise();
}

Routine PlateSwitch::PlateRise() {
    const float d = _riseTime;
    // Both ends are fixed, so a rise starts from fully pressed.
    for (const EasedStep step : EasedMove(d, GetTime())) {
        const float k = step.Progress();
        if (SceneObject* plate = _plate.Get())
            plate->GetTransform().SetLocalPosition(Lerp(_offPosition, Vec3::Zero(), k));
        co_await NextFrame();
    }
}

MF_REFLECT(PlateSwitch) {
    MF_FIELD(_switchHeight);
    MF_FIELD(_riseTime);
    MF_FIELD(_plateOn);
    MF_FIELD(_plateOff);
}

}  // namespace mf
