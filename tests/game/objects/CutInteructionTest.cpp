// Cuttable obstacles: the cut (trigger off, part thrown, star released, channels in order), the
// freeze and sink of the loose part, and re-arming with Restore.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Random.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/Scene.h"
#include "game/objects/CutInteruction.h"
#include "tests/game/objects/ObjectsFixture.h"
#include "tests/support/FieldOf.h"
#include "tests/support/FixedStep.h"

namespace mf {
namespace {

using test::STEP_DT;
// Plays one cuttable obstacle through a real scene and physics world, checking what a cut does,
// how the loose part comes to rest and how the obstacle is armed again. Except for the last test,
// which builds a bare scene, the tests use Obstacle: its constructor fills the component's fields,
// calls Setup and runs one frame. Enter then only places a collider, so the cut shows after the
// next frame. Both recorders write to one shared list, which lets the tests check the order of the
// channels as well as their number.
constexpr int POST_OBSTACLE_LAYER = 8;
constexpr int POST_PART_LAYER = 9;
constexpr int POST_CUTTER_LAYER = 10;

using test::FieldOf;

using objects_test::Recorder;

// An obstacle at (5, 0, 5): a trigger on its root and a kinematic post below it as the loose part.
struct Obstacle {
    Scene scene;
    SceneObject* root = nullptr;
    SceneObject* post = nullptr;
    CutInteruction* cut = nullptr;
    std::shared_ptr<VoidEvent> sawShrink = std::make_shared<VoidEvent>();
    std::shared_ptr<VoidEvent> cutChannel = std::make_shared<VoidEvent>();
    // Must stay declared above the two recorders: members are initialised in declaration order,
    // and both are built from this list.
    std::vector<std::string> raised;
    Recorder shrinkRecorder{raised, "sawShrink"};
    Recorder cutRecorder{raised, "cut"};
    std::shared_ptr<ObjectTemplate> star = std::make_shared<ObjectTemplate>();

    explicit Obstacle(bool withStar = true, float posValue = 0.05f, float rotValue = 0.5f) {
        // The generator is shared by the whole process, so seeding it here gives each Obstacle the
        // same draws whichever tests ran before.
        Random::Shared().Seed(99);
        scene.GetTime().FixedFrameTime = STEP_DT;
        // The post stands wholly inside the trigger box (0.2 wide within 1, both 2 high and
        // centred at y 1). Without this exclusion it would overlap the trigger from the first
        // frame.
        scene.Systems().Get<PhysicsWorld>().SetLayerCollision(POST_OBSTACLE_LAYER, POST_PART_LAYER, false);
        star->Prototype = std::make_shared<SceneObject>(nullptr, "Star");
        sawShrink->RegisterListener(&shrinkRecorder);
        cutChannel->RegisterListener(&cutRecorder);

        root = scene.CreateObject("Obstacle");
        root->SetLayer(POST_OBSTACLE_LAYER);
        root->GetTransform().SetPosition({5, 0, 5});
        root->GetTransform().SetRotation(Quat::Euler(0, 30, 0));
        auto* trigger = root->AddComponent<BoxCollider>();
        trigger->SetIsTrigger(true);
        trigger->SetSize({1, 2, 1});
        trigger->SetCenter({0, 1, 0});
        cut = root->AddComponent<CutInteruction>();
        // The fields are filled before Setup runs further down. Without a star the template stays
        // null, and Star() is then expected to be null too.
        if (withStar) FieldOf<std::shared_ptr<ObjectTemplate>>(*cut, "_starPrefab") = star;
        FieldOf<std::shared_ptr<VoidEvent>>(*cut, "_sawShrink") = sawShrink;
        FieldOf<std::shared_ptr<VoidEvent>>(*cut, "_cut") = cutChannel;
        FieldOf<float>(*cut, "posValue") = posValue;
        FieldOf<float>(*cut, "rotValue") = rotValue;

        // The fence puts the post two levels below the root, so Setup has to look past the root's
        // direct children to find the loose part.
        SceneObject* fence = scene.CreateObject("Fence", root);
        post = scene.CreateObject("Post", fence);
        post->SetLayer(POST_PART_LAYER);
        post->GetTransform().SetLocalPosition({0, 1, 0});
        post->AddComponent<BoxCollider>()->SetSize({0.2f, 2, 0.2f});
        auto* body = post->AddComponent<PhysicsBody>();
        body->SetIsKinematic(true);
        cut->Setup();
        scene.Frame().Run(STEP_DT);
    }

    // A solid collider dropped into the trigger, as the character's cutter would come in.
    SceneObject* Enter(const char* name = "Cutter") {
        // The root is at (5, 0, 5) and the trigger's centre is 1 above it, so (5, 1, 5) is the
        // middle of the trigger. Nothing is reported until the caller runs a frame.
        SceneObject* cutter = scene.CreateObject(name);
        cutter->SetLayer(POST_CUTTER_LAYER);
        cutter->GetTransform().SetPosition({5, 1, 5});
        cutter->AddComponent<BoxCollider>()->SetSize({0.5f, 0.5f, 0.5f});
        return cutter;
    }
    void Run(float seconds) {
        // Adding 0.5 rounds to the nearest whole frame. A quotient that comes out as 9.99 through
        // float error gives 10 frames, where plain truncation would give 9.
        for (int i = 0; i < static_cast<int>(seconds / STEP_DT + 0.5f); ++i) scene.Frame().Run(STEP_DT);
    }
    PhysicsBody& Part() { return *post->FindComponent<PhysicsBody>(); }
    bool TriggerOn() { return cut->TriggerCollider()->Enabled(); }
};

TEST(CutInteruction, SetupBindsTriggerAndPartAndHidesAStar) {
    Obstacle o;
    EXPECT_EQ(o.cut->TriggerCollider(), o.root->FindComponent<BoxCollider>());
    EXPECT_EQ(o.cut->FlyingPart(), &o.Part());
    ASSERT_NE(o.cut->Star(), nullptr);
    EXPECT_EQ(o.cut->Star()->Parent(), o.root);
    EXPECT_FALSE(o.cut->Star()->ActiveSelf());
    EXPECT_EQ(o.cut->Star()->GetTransform().Position(), o.root->GetTransform().Position());
    EXPECT_TRUE(o.TriggerOn());
    EXPECT_TRUE(o.raised.empty());  // the loose part's own collider never cuts its obstacle
}

TEST(CutInteruction, ACutThrowsThePartReleasesTheStarAndRaisesShrinkThenCut) {
    // Zero for both values takes the randomness out of the throw, so the velocity and spin below
    // can be compared exactly.
    Obstacle o(true, 0, 0);
    o.Enter();
    o.scene.Frame().Run(STEP_DT);
    EXPECT_EQ(o.raised, (std::vector<std::string>{"sawShrink", "cut"}));
    EXPECT_FALSE(o.TriggerOn());
    EXPECT_FALSE(o.Part().IsKinematic());
    // With no spread the knock is exactly the force, straight up (mass 1), and there is no spin.
    EXPECT_EQ(o.Part().Velocity(), (Vec3{0, 10, 0}));
    EXPECT_EQ(o.Part().AngularVelocity(), Vec3::Zero());
    EXPECT_TRUE(o.cut->Star()->ActiveSelf());

    o.Enter("Second");  // the trigger is off: nothing more happens
    o.Run(0.2f);
    EXPECT_EQ(o.raised.size(), 2u);
    // The post starts at world height 1, the sum of its local 1 and two parents at 0, so anything
    // higher shows that it has risen.
    EXPECT_GT(o.Part().GetTransform().Position().y, 1.0f);  // flying
}

TEST(CutInteruction, SpreadAndSpinStayWithinTheirRanges) {
    Obstacle o(false);
    o.Enter();
    o.scene.Frame().Run(STEP_DT);
    const Vec3 v = o.Part().Velocity();
    // The bounds follow from the default posValue of 0.05 and the force of 10: 0.05 * 10 = 0.5
    // either way on each axis, so y lies between 9.5 and 10.5. The extra 1e-4 absorbs float
    // rounding.
    EXPECT_NEAR(v.y, 10, 0.5f + 1e-4f);
    EXPECT_LE(std::fabs(v.x), 0.5f + 1e-4f);
    EXPECT_LE(std::fabs(v.z), 0.5f + 1e-4f);
    EXPECT_GT(o.Part().AngularVelocity().Length(), 0.0f);
    EXPECT_EQ(o.cut->Star(), nullptr);  // no template: no star, the cut is otherwise complete
    EXPECT_EQ(o.raised.size(), 2u);
}

TEST(CutInteruction, TwoSecondsAfterTheCutThePartFreezesAndSinksToMinusSix) {
    Obstacle o;
    o.Enter();
    o.scene.Frame().Run(STEP_DT);
    // Taken after the frame that made the cut. The loop below gives up 5 seconds later, so a part
    // that never freezes fails the next check instead of hanging the test.
    const double cutTime = o.scene.GetTime().GameTime;
    while (!o.Part().IsKinematic() && o.scene.GetTime().GameTime < cutTime + 5) o.scene.Frame().Run(STEP_DT);
    // The freeze can only be noticed at the end of a frame, hence a tolerance of one and a half
    // frames.
    EXPECT_NEAR(o.scene.GetTime().GameTime - cutTime, 2.0, STEP_DT * 1.5);

    const Quat frozen = o.Part().GetTransform().Rotation();
    const Vec3 c0 = o.Part().WorldCenterOfMass();
    float lastY = c0.y;
    for (int frame = 0; frame < 150; ++frame) {
        o.scene.Frame().Run(STEP_DT);
        const Vec3 c = o.Part().WorldCenterOfMass();
        EXPECT_NEAR(c.x, c0.x, 1e-3f);
        EXPECT_NEAR(c.z, c0.z, 1e-3f);
        EXPECT_LE(c.y, lastY + 1e-4f);  // straight down, never back up
        lastY = c.y;
    }
    EXPECT_NEAR(o.Part().WorldCenterOfMass().y, -6, 0.01f);
    EXPECT_NEAR(Angle(o.Part().GetTransform().Rotation(), frozen), 0, 0.01f);
    const Vec3 end = o.post->GetTransform().Position();
    o.Run(1);  // the routine has ended: the part stays where it is
    EXPECT_EQ(o.post->GetTransform().Position(), end);
}

TEST(CutInteruction, RestoreReArmsAndMakesAStarOnlyWhenTheOldOneIsGone) {
    struct Case {
        const char* name;
        bool cut;
        bool collectStar;
        bool expectNewStar;
    };
    const Case cases[] = {
        {"never cut", false, false, false},
        {"cut, star still flying", true, false, false},
        {"cut, star collected", true, true, true},
    };
    for (const Case& c : cases) {
        Obstacle o;
        const Vec3 restLocal = o.post->GetTransform().LocalPosition();
        const Quat restRotation = o.post->GetTransform().LocalRotation();
        // A Ref rather than a plain pointer, because the third case destroys this star while the
        // handle is still held.
        const Ref<SceneObject> before = o.cut->Star();
        if (c.cut) {
            o.Enter();
            o.Run(6);  // thrown, frozen, sunk
        }
        if (c.collectStar) {
            before->Destroy();
            o.scene.Frame().Run(STEP_DT);
        }
        // No frame runs between here and the checks. The cutter of the cut cases still stands in
        // the trigger, and another frame could let it meet the re-armed collider.
        o.cut->Restore();
        EXPECT_TRUE(o.TriggerOn()) << c.name;
        EXPECT_EQ(o.post->GetTransform().LocalPosition(), restLocal) << c.name;
        EXPECT_EQ(o.post->GetTransform().LocalRotation(), restRotation) << c.name;
        if (c.expectNewStar) {
            ASSERT_NE(o.cut->Star(), nullptr) << c.name;
            EXPECT_FALSE(o.cut->Star()->ActiveSelf()) << c.name;
        } else {
            EXPECT_EQ(o.cut->Star(), before.Get()) << c.name;
            if (o.cut->Star()) {
                // The cut flag doubles as the expected state: a star released by a cut stays
                // active through Restore, and one never released stays hidden.
                EXPECT_EQ(o.cut->Star()->ActiveSelf(), c.cut) << c.name;
            }
        }
    }
}

TEST(CutInteruction, ARestoredObstacleCutsAgain) {
    Obstacle o;
    SceneObject* cutter = o.Enter();
    o.Run(6);
    // The old cutter has to be gone before Restore, or it would still be standing in the trigger
    // when that comes back on. The short run afterwards confirms that the count stays at 2 until a
    // new cutter enters.
    cutter->Destroy();
    o.scene.Frame().Run(STEP_DT);
    o.cut->Restore();
    o.Run(0.1f);
    EXPECT_EQ(o.raised.size(), 2u);
    o.Enter("Again");
    o.scene.Frame().Run(STEP_DT);
    EXPECT_EQ(o.raised.size(), 4u);
    EXPECT_FALSE(o.TriggerOn());
}

TEST(CutInteruction, DisableBeforeSetupBindsTheTriggerItself) {
    Scene scene;
    SceneObject* root = scene.CreateObject("Obstacle");
    auto* trigger = root->AddComponent<BoxCollider>();
    trigger->SetIsTrigger(true);
    auto* cut = root->AddComponent<CutInteruction>();
    // Neither Setup nor a frame has run yet, so this call has to find the collider on its own
    // object before it can switch it off.
    cut->DisableCollider();
    EXPECT_EQ(cut->TriggerCollider(), trigger);
    EXPECT_FALSE(trigger->Enabled());
    cut->EnableCollider();
    EXPECT_TRUE(trigger->Enabled());
}

}  // namespace
}  // namespace mf
