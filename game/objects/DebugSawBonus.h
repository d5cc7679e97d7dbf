// A tester's trigger for the saw bonus: in a window key N starts one at once, and
// `--debug-bonus SECONDS` schedules one after that many seconds of game time. Free of charge: it
// calls the bonus directly, not the button.
#pragma once

#include "engine/scene/Component.h"

namespace mf {

class DebugSawBonus : public Component {
    MF_TYPE(DebugSawBonus)
public:
    static constexpr int KEY = 17;  // SDL_SCANCODE_N

    void ScheduleBonus(float seconds);
    void OnUpdate() override;

private:
    void StartBonus();

    bool _scheduled = false;
    float _untilBonus = 0;
};

}  // namespace mf
