// The debug mount: key B and the scheduled ride raise the booster channel.
#include "game/player/DebugMount.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/input/Input.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "game/core/GameEvent.h"

namespace mf {
namespace {

constexpr float DT = 0.1f;

struct Recorder : IGameEventListener<bool> {
    std::vector<bool> raised;
    void OnEventRaised(bool value) override { raised.push_back(value); }
};

class MountRig {
public:
    MountRig() {
        // Input state is shared by the whole process, so it is cleared here and again in the
        // destructor; otherwise a key left down could leak into the next test.
        Input::Reset();
        channel->RegisterListener(&recorder);
        mount = scene.CreateObject("Debug")->AddComponent<DebugMount>();
        *static_cast<std::shared_ptr<BoolEvent>*>(TypeOf<DebugMount>().FindField("_boosterEvent")->access(mount)) = channel;
    }
    ~MountRig() { Input::Reset(); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            Input::BeginFrame();
            scene.RunFrame(DT);
        }
    }
    // Takes two frames, key down and then key up, so that a second call counts as a new press and
    // not as one long hold.
    void PressB() {
        Input::BeginFrame();
        Input::FeedKey(DebugMount::TOGGLE_KEY, true);
        scene.RunFrame(DT);
        Input::BeginFrame();
        Input::FeedKey(DebugMount::TOGGLE_KEY, false);
        scene.RunFrame(DT);
    }

    Scene scene;
    std::shared_ptr<BoolEvent> channel = std::make_shared<BoolEvent>();
    Recorder recorder;
    DebugMount* mount = nullptr;
};

TEST(DebugMount, KeyBMountsAndDismountsInTurn) {
    MountRig rig;
    rig.Frames(3);
    EXPECT_TRUE(rig.recorder.raised.empty());
    rig.PressB();
    rig.Frames(3);
    rig.PressB();
    EXPECT_EQ(rig.recorder.raised, (std::vector<bool>{true, false}));
}

TEST(DebugMount, AScheduledRideStartsAfterItsDelayAndEndsTenSecondsLater) {
    MountRig rig;
    rig.mount->ScheduleMount(2);
    // Checks at 1.9 s and 2.1 s leave the 2 s mark between them, so rounding in the summed 0.1 s
    // steps cannot decide the result.
    rig.Frames(19);
    EXPECT_TRUE(rig.recorder.raised.empty()) << "1.9 s in";
    rig.Frames(2);
    EXPECT_EQ(rig.recorder.raised, (std::vector<bool>{true}));
    EXPECT_TRUE(rig.mount->Mounted());
    // 19 + 2 + 97 frames are 11.8 s, just short of the 12 s of delay and ride; three more reach
    // 12.1 s.
    rig.Frames(97);
    EXPECT_EQ(rig.recorder.raised.size(), 1u) << "still riding at 11.8 s";
    rig.Frames(3);
    EXPECT_EQ(rig.recorder.raised, (std::vector<bool>{true, false}));
    // Another 20 s outlasts a full 12 s of delay and ride, so a schedule that repeated itself
    // would show here.
    rig.Frames(200);
    EXPECT_EQ(rig.recorder.raised.size(), 2u) << "one ride only";
}

}  // namespace
}  // namespace mf
