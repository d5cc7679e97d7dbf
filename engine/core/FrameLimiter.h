// Holds a frame loop to a target rate when nothing else does (no vsync): after each frame it says
// how long to wait so that frames start one period apart. Falling behind is not made up with a
// burst of short frames: the schedule restarts from the late frame.
#pragma once

#include <chrono>

namespace mf {

class FrameLimiter {
public:
    using Clock = std::chrono::steady_clock;

    // How long to wait at `now`, after a frame, for `framesPerSecond` (0 or less: no limit, no wait).
    Clock::duration WaitAfterFrame(Clock::time_point now, int framesPerSecond) {
        if (framesPerSecond <= 0) {
            _started = false;
            return Clock::duration::zero();
        }
        const auto period =
            std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / framesPerSecond));
        if (!_started || now > _nextStart + period) {
            // the first frame, or more than a whole period late: the schedule starts again from here
            _started = true;
            _nextStart = now + period;
            return Clock::duration::zero();
        }
        const Clock::duration wait = _nextStart > now ? _nextStart - now : Clock::duration::zero();
        _nextStart += period;
        return wait;
    }

private:
    bool _started = false;
    Clock::time_point _nextStart{};  // when the next frame should start
};

}  // namespace mf
