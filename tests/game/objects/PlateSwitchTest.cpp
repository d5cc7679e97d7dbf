// Pressure plates: the drop on enter, the smooth rise on leave, and the two channels.
#include <gtest/gtest.h>

#include "game/objects/PlateSwitch.h"
#include "tests/game/objects/ObjectsFixture.h"

namespace mf {
namespace {

using namespace objects_test;

// Presses and releases a PlateSwitch, either with a cutter moving through physics or by calling
// its trigger handlers, and checks the plate's height and its raises. Plate sets up the layers,
// the trigger box and the child that moves, hands both channels to the switch and runs one frame
// before a test begins. The two recorders write into the same list, so the order of the on and off
// raises can be compared as well as their number.
struct Plate {
    Scene scene;
    SceneObject* root = nullptr;
    PlateSwitch* plate = nullptr;
    BoxCollider* trigger = nullptr;
    std::shared_ptr<VoidEvent> on = std::make_shared<VoidEvent>();
    std::shared_ptr<VoidEvent> off = std::make_shared<VoidEvent>();
    // Declared before the recorders because they keep a reference to it and members are built in
    // declaration order.
    std::vector<std::string> raised;
    Recorder onRecorder{raised, "on"};
    Recorder offRecorder{raised, "off"};

    explicit Plate(float riseTime = 0.5f) {
        SetUpLayers(scene);
        on->RegisterListener(&onRecorder);
        off->RegisterListener(&offRecorder);
        root = scene.CreateObject("Switch");
        root->SetLayer(OBSTACLE_LAYER);
        root->GetTransform().SetPosition({2, 0, 2});
        trigger = root->AddComponent<BoxCollider>();
        trigger->SetIsTrigger(true);
        trigger->SetSize({1, 0.4f, 1});
        scene.CreateObject("Plate", root);
        plate = root->AddComponent<PlateSwitch>();
        FieldOf<std::shared_ptr<VoidEvent>>(*plate, "_plateOn") = on;
        FieldOf<std::shared_ptr<VoidEvent>>(*plate, "_plateOff") = off;
        FieldOf<float>(*plate, "_riseTime") = riseTime;
        scene.Frame().Run(DT);
    }
    // Height relative to the root: 0 at rest, -0.1 when pressed.
    float Height() const { return plate->Plate()->GetTransform().LocalPosition().y; }
    int Count(const char* name) const { return static_cast<int>(std::count(raised.begin(), raised.end(), name)); }
};

TEST(PlateSwitch, ACutterSteppingOnAndOffPressesThePlateAndLetsItRiseSmoothly) {
    Plate p;
    EXPECT_EQ(p.plate->Plate(), p.root->Child(0));
    EXPECT_EQ(p.plate->OffPosition(), (Vec3{0, -0.1f, 0}));
    SceneObject* cutter = AddCutter(p.scene, {2, 0, 2});
    p.scene.Frame().Run(DT);
    EXPECT_EQ(p.raised, std::vector<std::string>{"on"});
    EXPECT_FLOAT_EQ(p.Height(), -0.1f);

    // The trigger reaches from 1.5 to 2.5 on x and z, so the 0.5 wide cutter at 8 is well clear of
    // it.
    cutter->GetTransform().SetPosition({8, 0, 8});
    p.scene.Frame().Run(DT);
    EXPECT_EQ(p.raised, (std::vector<std::string>{"on", "off"}));
    // The rise starts at the pressed height, eases in and out, and stops just short of rest.
    std::vector<float> heights{p.Height()};
    for (int i = 0; i < 40; ++i) {
        p.scene.Frame().Run(DT);
        heights.push_back(p.Height());
    }
    EXPECT_FLOAT_EQ(heights[0], -0.1f);
    // heights[i] is taken i frames into the rise, so the step from 12 to 13 lies near 0.26 s, the
    // middle of the 0.5 s rise, where an eased motion is fastest.
    float firstStep = heights[1] - heights[0], midStep = heights[13] - heights[12];
    EXPECT_GT(midStep, firstStep * 3);
    for (size_t i = 1; i < heights.size(); ++i) EXPECT_GE(heights[i], heights[i - 1]);
    EXPECT_LT(heights.back(), 0.0f);
    EXPECT_GT(heights.back(), -0.001f);
}

TEST(PlateSwitch, APressDuringTheRiseStopsItAndEveryEnterAndLeaveCounts) {
    Plate p;
    Collider& c = *p.trigger;
    // The handlers are called directly with the plate's own trigger as the visitor, so no cutter
    // is needed.
    p.plate->OnTriggerEnter(c);
    p.plate->OnTriggerLeave(c);
    RunFor(p.scene, 0.2f);
    EXPECT_GT(p.Height(), -0.1f);
    p.plate->OnTriggerEnter(c);
    // Another 0.2 s would lift the plate if the first rise were still running.
    RunFor(p.scene, 0.2f);
    EXPECT_FLOAT_EQ(p.Height(), -0.1f);  // the rise was stopped
    EXPECT_EQ(p.Count("on"), 2);
    EXPECT_EQ(p.Count("off"), 1);

    // two in, one out: the plate rises although one is still on it
    Plate q;
    q.plate->OnTriggerEnter(*q.trigger);
    q.plate->OnTriggerEnter(*q.trigger);
    q.plate->OnTriggerLeave(*q.trigger);
    RunFor(q.scene, 0.3f);
    EXPECT_GT(q.Height(), -0.1f);
    EXPECT_EQ(q.Count("off"), 1);
}

// A rise time of 0 means no rise at all, yet the off channel is still raised.
TEST(PlateSwitch, WithNoRiseTimeAReleaseLeavesThePlateDown) {
    Plate p(0);
    p.plate->OnTriggerEnter(*p.trigger);
    p.plate->OnTriggerLeave(*p.trigger);
    RunFor(p.scene, 0.5f);
    EXPECT_FLOAT_EQ(p.Height(), -0.1f);
    EXPECT_EQ(p.raised, (std::vector<std::string>{"on", "off"}));
}

}  // namespace
}  // namespace mf
