/*
 * Turns a key press or a countdown in game time into raises of one bool event; both go through
 * Raise, which records the last state sent for the next key press to flip.
 */
#include "game/player/DebugMount.h"

#include "engine/input/Input.h"
#include "game/core/GameEvent.h"

namespace mf {

void DebugMount::ScheduleMount(float seconds) {
    _scheduled = true;
    _rideStarted = false;
    _untilMount = seconds;
    _untilDismount = seconds + RIDE_SECONDS;
}

void DebugMount::OnUpdate() {
    if (Input::GetKeyDown(TOGGLE_KEY)) Raise(!_mounted);
    if (!_scheduled) return;
    const float dt = GetTime().deltaTime;
    _untilMount -= dt;
    _untilDismount -= dt;
    // The end is tested first, so a frame long enough to pass both times raises only false.
    if (_untilDismount <= 0) {
        _scheduled = false;
        Raise(false);
    } else if (_untilMount <= 0 && !_rideStarted) {
        _rideStarted = true;
        Raise(true);
    }
}

void DebugMount::Raise(bool mount) {
    _mounted = mount;
    if (_boosterEvent) _boosterEvent->Raise(mount);
}

MF_REFLECT(DebugMount) { MF_FIELD(_boosterEvent); }

}  // namespace mf
