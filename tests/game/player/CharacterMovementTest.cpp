// The character running through its physics mover: speeds on foot, mowing and mounted, the arc of
// a turn, coasting to a stop and being put back on the ground after climbing.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "CharacterRig.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CharacterMover.h"
#include "tests/support/AllocationCounter.h"

namespace mf {
namespace {

using test::STEP_DT;

// The rig with an upright capsule mover standing on the ground plane.
class Moving : public ::testing::Test, protected test::CharacterRig {
protected:
    Moving() {
        mover = body->AddComponent<CharacterMover>();
        mover->SetCenter({0, 1, 0});
    }
    Vec3 Position() const { return body->GetTransform().Position(); }

    CharacterMover* mover = nullptr;
};

TEST_F(Moving, RunsAtTheSpeedOfItsStateTimesTheStick) {
    struct Case {
        const char* what;
        bool mount;
        bool mowing;
        float stick;
        float unitsPerSecond;
    };
    const Case cases[] = {
        {"walking", false, false, 1, PARAMS.NormalSpeedFactor},
        {"mowing", false, true, 1, PARAMS.MowingSpeedFactor},
        {"walking at half stick", false, false, 0.5f, 0.5f * PARAMS.NormalSpeedFactor},
        {"mowing at a fifth", false, true, 0.2f, 0.2f * PARAMS.MowingSpeedFactor},
        {"mounted", true, false, 1, CharacterControll::MOUNT_SPEED_FACTOR},
        {"mounted and mowing", true, true, 1, CharacterControll::MOUNT_SPEED_FACTOR},
        {"mounted at a quarter", true, true, 0.25f, 0.25f * CharacterControll::MOUNT_SPEED_FACTOR},
        {"dismounted again", false, true, 1, PARAMS.MowingSpeedFactor},
    };
    Start();
    for (const Case& c : cases) {
        character->OnMountGrassCutter(c.mount);
        character->IsMowing = c.mowing;
        body->GetTransform().SetPositionAndRotation(Vec3::Zero(), Quat::Identity());
        character->TargetDirection = {0, 0, c.stick};  // straight ahead: no turn to make
        scene.Frame().Run(STEP_DT);
        Vec3 p = Position();
        EXPECT_NEAR(p.z, c.unitsPerSecond * STEP_DT, 1e-5f) << c.what;
        EXPECT_NEAR(p.x, 0.0f, 1e-6f) << c.what;
    }
}

TEST_F(Moving, RunsAlongTheFacingItHasAfterThisFramesTurn) {
    Start();
    Steer({1, 0, 0});
    const Quat turned = Nlerp(Quat::Identity(), Quat::LookRotation({1, 0, 0}), PARAMS.NormalRotationSpeed * STEP_DT);
    const Vec3 expected = turned * Vec3::Forward() * (PARAMS.NormalSpeedFactor * STEP_DT);
    EXPECT_NEAR(Position().x, expected.x, 1e-5f);
    EXPECT_NEAR(Position().z, expected.z, 1e-5f);
    EXPECT_GT(Position().x, 0.0f);
    EXPECT_LT(Position().x, Position().z);  // still mostly ahead: the turn has only begun
}

TEST_F(Moving, CoastsToAStopAfterTheLastSteer) {
    Start();
    Steer({0, 0, 1});
    float lastStep = Position().z;
    ASSERT_NEAR(lastStep, PARAMS.NormalSpeedFactor * STEP_DT, 1e-5f);
    for (int i = 0; i < 500; ++i) {
        float before = Position().z;
        scene.Frame().Run(STEP_DT);
        float step = Position().z - before;
        // The mover drops the last crumbs of a move, so only the visible part of the coast is exact.
        if (lastStep > 1e-4f) {
            ASSERT_NEAR(step, lastStep * (1 - STEP_DT), 1e-6f) << "frame " << i;
        }
        lastStep = step;
    }
    // A geometric coast covers speed / stop rate in all: here 4 units, and never more.
    EXPECT_NEAR(Position().z, PARAMS.NormalSpeedFactor, 0.01f);
    EXPECT_LT(Position().z, PARAMS.NormalSpeedFactor);
    EXPECT_LT(lastStep, 1e-5f);
    EXPECT_EQ(Position().x, 0.0f);
}

TEST_F(Moving, ClimbingALowObstacleLeavesItOnTheGroundPlane) {
    SceneObject* kerb = scene.CreateObject("Kerb");
    auto* box = kerb->AddComponent<BoxCollider>();
    box->SetSize({4, 0.2f, 1});
    box->SetCenter({0, 0.1f, 1.5f});
    Start();
    bool stoodOnIt = false;
    for (int i = 0; i < 60; ++i) {
        Steer({0, 0, 1});
        stoodOnIt = stoodOnIt || mover->IsGrounded();
        ASSERT_EQ(Position().y, 0.0f) << "frame " << i;
    }
    EXPECT_TRUE(stoodOnIt);
    EXPECT_GT(Position().z, 2.5f);  // it went over, not into it
}

TEST_F(Moving, RunningAndTurningAllocatesNothingPerFrame) {
    Start();
    Steer({1, 0, 0});
    test::AllocationCounter counter;
    for (int i = 0; i < 100; ++i) Steer({std::cos(i * 0.1f), 0, std::sin(i * 0.1f)});
    for (int i = 0; i < 50; ++i) scene.Frame().Run(STEP_DT);
    EXPECT_EQ(counter.Count(), 0u);
    EXPECT_GT(Position().SqrLength(), 1.0f);
}

}  // namespace
}  // namespace mf
