// A stand-in for the booster panel while it does not exist: it raises the booster channel by hand.
// In a window, key B mounts and dismounts in turn; `--debug-mount SECONDS` schedules one ride that
// starts after that many seconds of game time and ends RIDE_SECONDS later.
#pragma once

#include <memory>

#include "engine/scene/Component.h"

namespace mf {

class BoolEvent;

class DebugMount : public Component {
    MF_TYPE(DebugMount)
public:
    static constexpr int TOGGLE_KEY = 5;  // SDL_SCANCODE_B
    static constexpr float RIDE_SECONDS = 10.0f;

    // One ride starting `seconds` of game time from now.
    void ScheduleMount(float seconds);
    bool Mounted() const { return _mounted; }

    void OnUpdate() override;

private:
    void Raise(bool mount);

    std::shared_ptr<BoolEvent> _boosterEvent;
    bool _mounted = false;
    bool _scheduled = false;
    bool _rideStarted = false;
    float _untilMount = 0;
    float _untilDismount = 0;
};

}  // namespace mf
