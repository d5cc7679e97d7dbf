/*
 * Checks the figures a run reports about its frames: which allocations count towards the steady
 * maximum, how drawn frames and phases reach the report, and whether the phase clock accounts for
 * a whole frame. The FrameStats tests feed in made-up frames, so their expected values can be
 * worked out by hand. The clock test runs a real scene against its own time reading and therefore
 * needs a tolerance.
 */
#include "app/FrameStats.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <utility>

#include "app/FramePhaseClock.h"
#include "app/Report.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/Scene.h"

namespace mf {
namespace {

// One made-up frame. A chain change excuses the allocations of its own frame and of the next.
struct Frame {
    uint64_t allocations;
    bool chainChanged;
};

// Plays frames of `dt` seconds from game time 0 and returns the steady maximum.
double SteadyMax(double dt, const std::vector<Frame>& frames) {
    auto stats = std::make_unique<FrameStats>();
    double time = 0;
    for (const Frame& f : frames) {
        // Frame i is added at time i * dt. The 1.0 is filler, as only the allocations are read
        // back.
        stats->AddFrame(time, 1.0, f.allocations, f.chainChanged);
        time += dt;
    }
    return stats->SteadyAllocationsMax();
}

TEST(FrameStats, TheWarmUpIsGameTimeWhateverTheFrameRate) {
    // At a thousand frames a second the first hundreds of frames are still start-up.
    std::vector<Frame> fast(300, Frame{0, false});
    // Frame 200 falls at 0.2 s and is ignored, while frame 260 at 0.26 s counts. The 50 stays in
    // the list, so the later result of 7 shows that it is still left out.
    fast[200].allocations = 50;
    EXPECT_EQ(SteadyMax(0.001, fast), 0);
    fast[260].allocations = 7;
    EXPECT_EQ(SteadyMax(0.001, fast), 7);

    // At 60 a second, frame 20 (a third of a second in) is steady.
    std::vector<Frame> slow(40, Frame{0, false});
    slow[10].allocations = 9;
    EXPECT_EQ(SteadyMax(1.0 / 60, slow), 0);
    slow[20].allocations = 4;
    EXPECT_EQ(SteadyMax(1.0 / 60, slow), 4);
}

TEST(FrameStats, AChainChangeAndTheFrameAfterItMayAllocate) {
    std::vector<Frame> frames(100, Frame{0, false});
    // Frame 50 falls at 1 s, well past the warm-up, so only the chain change can excuse the 30 and
    // the 20.
    frames[50] = {30, true};
    frames[51] = {20, false};
    EXPECT_EQ(SteadyMax(0.02, frames), 0);
    frames[52].allocations = 2;
    EXPECT_EQ(SteadyMax(0.02, frames), 2);
}

TEST(FrameStats, TheReportHoldsDrawnFiguresOnlyForDrawnFrames) {
    auto stats = std::make_unique<FrameStats>();
    for (int i = 0; i < 5; ++i) stats->AddFrame(i * 0.1, 2.0 + i, static_cast<uint64_t>(i), false);
    RunReport headless;
    stats->AddTo(headless);
    EXPECT_EQ(std::get<double>(*headless.Find("sim_ms_per_frame_median")), 4.0);
    EXPECT_EQ(std::get<double>(*headless.Find("sim_ms_per_frame_p99")), 6.0);
    EXPECT_EQ(std::get<double>(*headless.Find("allocs_per_frame_median")), 2.0);
    // The frames at 0.3 and 0.4 s are past the warm-up, so the steady maximum is 4. The median of
    // 2 above is taken over all five frames, start-up included.
    EXPECT_EQ(std::get<double>(*headless.Find("allocs_per_frame_max_steady")), 4.0);
    EXPECT_EQ(headless.Find("frame_ms_median"), nullptr);

    stats->AddDrawnFrame(16.0, 40, 90000);
    stats->AddDrawnFrame(18.0, 44, 90000);
    RunReport windowed;
    stats->AddTo(windowed);
    // With two samples the median is their mean: (16 + 18) / 2 = 17, and (40 + 44) / 2 = 42 draw
    // calls.
    EXPECT_EQ(std::get<double>(*windowed.Find("frame_ms_median")), 17.0);
    EXPECT_EQ(std::get<double>(*windowed.Find("draw_calls_median")), 42.0);
    EXPECT_EQ(std::get<double>(*windowed.Find("draw_calls_max")), 44.0);
    EXPECT_NEAR(std::get<double>(*windowed.Find("triangles_median")), 90000, 1e-6);
}

// The clock's phases cover the whole frame: every moment from its start to its end is in one of them.
TEST(FramePhaseClock, ThePhasesOfAFrameAddUpToTheFrame) {
    Scene scene;
    FramePhaseClock clock;
    // The order of the installs matters: physics goes in between the two marks that time it.
    clock.InstallOpeningMark(scene);
    PhysicsWorld::Install(scene, {});
    clock.InstallClosingMark(scene);
    for (float dt : {0.005f, 0.05f}) {  // no physics step, then two
        const auto start = FramePhaseClock::Clock::now();
        clock.FrameStarted(start);
        clock.InputDone();
        scene.Frame().Run(dt);
        clock.SceneDone();
        const FramePhases p = clock.FrameEnded();
        const double total = std::chrono::duration<double, std::milli>(FramePhaseClock::Clock::now() - start).count();
        for (double ms : {p.InputMs, p.UpdateMs, p.PhysicsMs, p.AfterUpdateMs, p.RenderMs, p.PresentMs})
            EXPECT_GE(ms, 0.0);
        const double sum = p.InputMs + p.UpdateMs + p.PhysicsMs + p.AfterUpdateMs + p.RenderMs + p.PresentMs;
        // The total is read after FrameEnded, so it can exceed the sum but not fall below it. The
        // next check allows a gap of 0.05 ms plus a tenth: 0.25 ms on a 2 ms frame.
        EXPECT_LE(sum, total + 1e-6);
        EXPECT_NEAR(sum, total, 0.05 + 0.1 * total);
        if (dt < 0.01f) {
            EXPECT_EQ(p.PhysicsMs, 0.0) << "no physics step in this frame";
        }
    }
}

TEST(FrameStats, TheReportHoldsTheMedianOfEveryPhase) {
    auto stats = std::make_unique<FrameStats>();
    // Each phase gets one, two and three times its base value, so its median is twice the base.
    // The bases all differ, so two phases swapped in the report would fail.
    for (int i = 1; i <= 3; ++i) stats->AddPhases({0.1 * i, 1.0 * i, 2.0 * i, 0.5 * i, 3.0 * i, 4.0 * i});
    RunReport report;
    stats->AddTo(report);
    const std::pair<const char*, double> expected[] = {{"input_ms", 0.2},   {"update_ms", 2.0},
                                                       {"physics_ms", 4.0}, {"after_update_ms", 1.0},
                                                       {"render_ms", 6.0},  {"present_ms", 8.0}};
    for (const auto& [key, value] : expected) {
        ASSERT_NE(report.Find(key), nullptr) << key;
        // The median may be off by 1.6 percent, which is 0.128 ms on the 8 ms of present_ms.
        EXPECT_NEAR(std::get<double>(*report.Find(key)), value, value * 0.016) << key;
    }
}

}  // namespace
}  // namespace mf
