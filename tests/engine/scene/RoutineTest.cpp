// Timed routines and delayed calls, driven by fixed frame times.
#include <gtest/gtest.h>

#include "tests/engine/scene/Recorder.h"

namespace mf::test {
namespace {

// Each routine leaves a trace in stepFrames or eased, so a test can tell in which frame a step
// ran, or that it never ran at all.
class Stepper : public Component {
    MF_TYPE(Stepper)
public:
    std::vector<long long> stepFrames;
    int invoked = 0;

    // Records the frame before each wait, so the -1 needs one more resume after the last recorded
    // step. With steps = 3 started in frame 1 the trace is 1, 2, 3, and then -1 in frame 4.
    Routine EveryFrame(int steps) {
        for (int i = 0; i < steps; ++i) {
            stepFrames.push_back(GetTime().FrameCount);
            co_await NextFrame();
        }
        stepFrames.push_back(-1);  // finished
    }
    Routine AfterSeconds(float s) {
        co_await WaitSeconds(s);
        stepFrames.push_back(GetTime().FrameCount);
    }
    // Its object goes inactive while this body is still executing, so the routine has to be ended
    // from within its own step. A 99 in stepFrames would show that it was resumed afterwards.
    Routine DeactivatesItself() {
        GetObject().SetActive(false);
        co_await NextFrame();
        stepFrames.push_back(99);  // never reached
    }
    // Stores the part of the move that is left next to the eased progress, one pair per frame,
    // with {-1, -1} once the range is used up.
    Routine Eased(float duration) {
        for (const EasedStep step : EasedMove(duration, GetTime())) {
            eased.push_back({step.Left, step.Progress()});
            co_await NextFrame();
        }
        eased.push_back({-1, -1});  // finished
    }
    void Ring() { ++invoked; }
    std::vector<std::pair<float, float>> eased;
};
// Makes Ring known by name, which is how the delayed-call tests refer to it.
MF_REFLECT(Stepper) { MF_METHOD(Ring); }

class Routines : public ::testing::Test {
protected:
    Routines() { stepper = scene.CreateObject("o")->AddComponent<Stepper>(); }
    void Frames(int n, float dt = 0.1f) {
        for (int i = 0; i < n; ++i) scene.Frame().Run(dt);
    }
    Scene scene;
    // Points into the scene, so it must not be used once a frame has destroyed the object.
    Stepper* stepper;
};

TEST_F(Routines, FirstStepRunsInsideStartThenOneStepPerFrame) {
    scene.Frame().Run(0.1f);  // frame 1
    stepper->StartRoutine(stepper->EveryFrame(3));
    EXPECT_EQ(stepper->stepFrames, (std::vector<long long>{1}));
    // Frames 2 and 3 record themselves and frame 4 adds the -1. The fifth frame shows that a
    // finished routine leaves no further trace.
    Frames(4);
    EXPECT_EQ(stepper->stepFrames, (std::vector<long long>{1, 2, 3, -1}));
    EXPECT_EQ(scene.RunningRoutineCount(), 0);
}

TEST_F(Routines, AnEasedMoveStepsOnceAFrameFromAllLeftTowardsNone) {
    // Times a float holds exactly, so the steps fall where expected.
    scene.Frame().Run(0.125f);
    // The first pair is stored at the start, before time moves. Each 0.125 s frame then takes a
    // quarter off Left, and the fourth frame ends the move.
    stepper->StartRoutine(stepper->Eased(0.5f));
    Frames(5, 0.125f);
    // Progress follows 3t² - 2t³ with t = 1 - Left: at t = 0.25 that is 0.1875 - 0.03125 =
    // 0.15625.
    const std::vector<std::pair<float, float>> expected = {
        {1.0f, 0.0f}, {0.75f, 0.15625f}, {0.5f, 0.5f}, {0.25f, 0.84375f}, {-1, -1}};
    // Must stop the test on a mismatch, because the loop below indexes both lists by the same
    // count.
    ASSERT_EQ(stepper->eased.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(stepper->eased[i].first, expected[i].first, 1e-5f) << i;
        EXPECT_NEAR(stepper->eased[i].second, expected[i].second, 1e-5f) << i;
    }
}

TEST_F(Routines, WaitsCountGameTime) {
    // 0.35 s lies midway between the third and fourth frame, so rounding in the summed frame times
    // cannot change the outcome.
    stepper->StartRoutine(stepper->AfterSeconds(0.35f));
    Frames(3);  // 0.3 s
    EXPECT_TRUE(stepper->stepFrames.empty());
    Frames(1);  // 0.4 s
    EXPECT_EQ(stepper->stepFrames, (std::vector<long long>{4}));

    // At half speed a 0.1 s frame adds only 0.05 s of game time, so a 0.1 s wait needs two frames
    // where a wait on real time would need one.
    scene.GetTime().Scale = 0.5f;
    stepper->StartRoutine(stepper->AfterSeconds(0.1f));
    Frames(1);  // 0.05 s of game time
    EXPECT_EQ(stepper->stepFrames.size(), 1u);
    Frames(1);
    EXPECT_EQ(stepper->stepFrames.size(), 2u);
}

TEST_F(Routines, DisablingTheComponentKeepsItRunningDeactivationEndsIt) {
    stepper->StartRoutine(stepper->EveryFrame(10));
    stepper->SetEnabled(false);
    // One step at the start plus one for each of the two frames makes three, although the
    // component is disabled throughout.
    Frames(2);
    EXPECT_EQ(stepper->stepFrames.size(), 3u);

    stepper->GetObject().SetActive(false);
    // Reactivating must not bring the routine back: the count stays at three and nothing is left
    // running.
    stepper->GetObject().SetActive(true);
    Frames(2);
    EXPECT_EQ(stepper->stepFrames.size(), 3u);
    EXPECT_EQ(scene.RunningRoutineCount(), 0);
}

TEST_F(Routines, RoutineThatDeactivatesItsOwnObjectEndsSafely) {
    stepper->StartRoutine(stepper->DeactivatesItself());
    // With the object active again, an empty trace proves that the routine was ended, not merely
    // held back by an inactive object.
    stepper->GetObject().SetActive(true);
    Frames(2);
    EXPECT_TRUE(stepper->stepFrames.empty());
    EXPECT_EQ(scene.RunningRoutineCount(), 0);
}

TEST_F(Routines, StopOneOrAll) {
    RoutineId a = stepper->StartRoutine(stepper->EveryFrame(10));
    stepper->StartRoutine(stepper->EveryFrame(10));
    // Stops only the routine with this id; the second one runs the same body on the same component
    // and has to carry on.
    stepper->StopRoutine(a);
    Frames(1);
    EXPECT_EQ(stepper->stepFrames.size(), 3u);  // two first steps, then one from the survivor
    stepper->StopAllRoutines();
    Frames(1);
    EXPECT_EQ(stepper->stepFrames.size(), 3u);
}

TEST_F(Routines, DestroyingTheObjectEndsItsRoutines) {
    stepper->StartRoutine(stepper->EveryFrame(10));
    stepper->GetObject().Destroy();
    Frames(3);
    // Asks the scene and not stepper, which no longer points at a living component here.
    EXPECT_EQ(scene.RunningRoutineCount(), 0);
}

TEST_F(Routines, InactiveObjectsCannotStartRoutines) {
    stepper->GetObject().SetActive(false);
    // Id 0 means that nothing was started. The routine object is built before StartRoutine refuses
    // it, so the empty trace also shows that calling EveryFrame alone runs none of its body.
    EXPECT_EQ(stepper->StartRoutine(stepper->EveryFrame(1)), 0u);
    EXPECT_TRUE(stepper->stepFrames.empty());
}

TEST_F(Routines, DelayedCallsFireOnceAfterTheirTimeAndCanBeCancelled) {
    stepper->CallDelayed("Ring", 0.25f);
    // After 0.2 s the call is not yet due; the third frame reaches 0.3 s and passes 0.25. The five
    // frames after that would expose a repeating call.
    Frames(2);
    EXPECT_EQ(stepper->invoked, 0);
    Frames(1);
    EXPECT_EQ(stepper->invoked, 1);
    Frames(5);
    EXPECT_EQ(stepper->invoked, 1);

    stepper->CallDelayed("Ring", 0.1f);
    stepper->CancelDelayedCalls("Ring");
    Frames(3);
    EXPECT_EQ(stepper->invoked, 1);
}

TEST_F(Routines, DelayedCallOnADestroyedComponentIsDropped) {
    stepper->CallDelayed("Ring", 0.1f);
    // The Ref is the only way to ask about the component after its destruction; reading invoked
    // through stepper would touch a dead object.
    Ref<Stepper> ref = stepper;
    stepper->GetObject().Destroy();
    Frames(3);
    EXPECT_FALSE(ref);
}

}  // namespace
}  // namespace mf::test
