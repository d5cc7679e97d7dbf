/*
 * Starts the bonus found on the same object, either from the key or from a countdown in frame
 * time.
 */
#include "game/objects/DebugSawBonus.h"

#include "engine/input/Input.h"
#include "engine/scene/SceneObject.h"
#include "game/objects/SawBonus.h"

namespace mf {

void DebugSawBonus::ScheduleBonus(float seconds) {
    // A new call replaces a wait still running; a wait of 0 fires on the next update.
    _scheduled = true;
    _untilBonus = seconds;
}

void DebugSawBonus::OnUpdate() {
    if (Input::GetKeyDown(KEY)) StartBonus();
    if (!_scheduled) return;
    _untilBonus -= GetTime().FrameTime;
    if (_untilBonus <= 0) {
        _scheduled = false;
        StartBonus();
    }
}

void DebugSawBonus::StartBonus() {
    if (SawBonus* bonus = GetObject().FindComponent<SawBonus>()) bonus->Activate();
}

MF_REFLECT(DebugSawBonus) {}

}  // namespace mf
