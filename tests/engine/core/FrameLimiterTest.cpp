// The frame limiter: frames start one period apart, without catching up in bursts.
#include <gtest/gtest.h>

#include "engine/core/FrameLimiter.h"

namespace mf::test {
namespace {

using namespace std::chrono;
using Clock = FrameLimiter::Clock;

TEST(FrameLimiter, WaitsOutTheRestOfEachPeriod) {
    const Clock::time_point t0{seconds(100)};
    const auto period = duration_cast<Clock::duration>(duration<double>(1.0 / 60));
    struct Step {
        Clock::duration frameTook;  // work done since the last wait ended
        Clock::duration expectedWait;
    };
    const Step steps[] = {
        {milliseconds(2), Clock::duration::zero()},           // the first frame sets the schedule
        {milliseconds(5), period - milliseconds(5)},          // a quick frame waits out the rest
        {period, Clock::duration::zero()},                    // a frame that filled its period waits nothing
        {milliseconds(1), period - milliseconds(1)},          // and the next one is on time again
        {period + milliseconds(3), Clock::duration::zero()},  // a little late: no wait ...
        {milliseconds(1), period - milliseconds(4)},          // ... and the next frame keeps the schedule
        {milliseconds(100), Clock::duration::zero()},         // far behind: no burst afterwards
        {milliseconds(1), period - milliseconds(1)},          // the schedule restarted at the late frame
    };
    FrameLimiter limiter;
    Clock::time_point now = t0;
    for (size_t i = 0; i < std::size(steps); ++i) {
        now += steps[i].frameTook;
        const Clock::duration wait = limiter.WaitAfterFrame(now, 60);
        using Micro = duration<double, std::micro>;
        const double got = Micro(wait).count(), expected = Micro(steps[i].expectedWait).count();
        EXPECT_NEAR(got, expected, 1.0) << "step " << i;
        now += wait;
    }
}

TEST(FrameLimiter, NoTargetRateMeansNoWait) {
    FrameLimiter limiter;
    const Clock::time_point t{seconds(5)};
    for (int rate : {0, -1})
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(limiter.WaitAfterFrame(t + milliseconds(i), rate), Clock::duration::zero());
    EXPECT_EQ(limiter.WaitAfterFrame(t, 30), Clock::duration::zero());
    EXPECT_GT(limiter.WaitAfterFrame(t + milliseconds(1), 30), milliseconds(30));
}

}  // namespace
}  // namespace mf::test
