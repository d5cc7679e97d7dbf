// The IK pass: OnIK inside it, the body position, and the four limb goals solved with two-bone IK.
#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "RigFixture.h"
#include "engine/anim/TwoBoneIK.h"

namespace mf::test {
namespace {

// The order has to match the values of LimbGoal, because tests use both `GOALS[g]` and
// `static_cast<int>(goal)` to index the same arrays. Plain indices below therefore mean 0 left
// foot, 1 right foot, 2 left hand and 3 right hand.
constexpr LimbGoal GOALS[] = {LimbGoal::LeftFoot, LimbGoal::RightFoot, LimbGoal::LeftHand, LimbGoal::RightHand};

// The two bones that turn, the bone that should arrive at the goal, and the summed length of the
// limb, which is the farthest the end can get from the upper bone.
struct LimbBones {
    BodyBone upper, lower, end;
    float reach;
};
LimbBones BonesOf(LimbGoal goal) {
    switch (goal) {
        case LimbGoal::LeftFoot:
            return {BodyBone::LeftUpperLeg, BodyBone::LeftLowerLeg, BodyBone::LeftFoot,
                    Rig::UPPER_LEG + Rig::LOWER_LEG};
        case LimbGoal::RightFoot:
            return {BodyBone::RightUpperLeg, BodyBone::RightLowerLeg, BodyBone::RightFoot,
                    Rig::UPPER_LEG + Rig::LOWER_LEG};
        case LimbGoal::LeftHand:
            return {BodyBone::LeftUpperArm, BodyBone::LeftLowerArm, BodyBone::LeftHand,
                    Rig::UPPER_ARM + Rig::LOWER_ARM};
        // Stands for the right hand, and also gives the function a result on every path. A new
        // goal without its own case would silently get the right arm.
        default:
            return {BodyBone::RightUpperArm, BodyBone::RightLowerArm, BodyBone::RightHand,
                    Rig::UPPER_ARM + Rig::LOWER_ARM};
    }
}
const char* NameOf(LimbGoal goal) {
    // Indexed by the enum value, so the names must stay in the order of LimbGoal.
    const char* names[] = {"left foot", "right foot", "left hand", "right hand"};
    return names[static_cast<int>(goal)];
}

// Sets goals from OnIK the way the game's limb IK does, and notes what the pass looked like then.
class IKDriver : public Component {
    MF_TYPE(IKDriver)
public:
    struct GoalSetting {
        std::function<Vec3(Animator&)> target;  // empty: leave the limb alone
        float weight = 1;
    };
    // Settings stay until a test changes them, and OnIK applies them again on every pass. An entry
    // without a target touches neither the goal nor its weight.
    std::array<GoalSetting, LIMB_GOAL_COUNT> goals;
    Vec3 bodyOffset;

    int calls = 0;
    // Stays -1 until the first call, so a pass that never ran cannot be mistaken for layer 0.
    int layer = -1;
    Vec3 bodyAtCall;
    Quat thighAtCall;
    std::array<float, LIMB_GOAL_COUNT> weightAtCall{};
    std::array<Vec3, LIMB_GOAL_COUNT> goalAtCall{};
    // The points asked for in the latest pass. An entry whose target has since been emptied keeps
    // its old point.
    std::array<Vec3, LIMB_GOAL_COUNT> targets{};

    void OnIK(int ikLayer) override {
        ++calls;
        layer = ikLayer;
        // The result is used unchecked, so the driver has to sit on an object that also has an
        // Animator.
        Animator& a = *GetObject().FindComponent<Animator>();
        bodyAtCall = a.BodyPosition();
        // Without a rig there is no thigh, and the recorded rotation keeps its default.
        if (SceneObject* thigh = a.GetBone(BodyBone::RightUpperLeg))
            thighAtCall = thigh->GetTransform().LocalRotation();
        // All limbs are read before anything is set, so the recorded weights and goals are what
        // the pass started with. Merging this loop with the one below would let earlier settings,
        // such as the body offset, leak into the record.
        for (int g = 0; g < LIMB_GOAL_COUNT; ++g) {
            weightAtCall[g] = a.LimbGoalWeight(GOALS[g]);
            goalAtCall[g] = a.LimbGoalPosition(GOALS[g]);
        }
        // The body is set before the target functions run, so a target computed from the animator
        // is worked out with the body already moved.
        if (bodyOffset != Vec3::Zero()) a.SetBodyPosition(a.BodyPosition() + bodyOffset);
        for (int g = 0; g < LIMB_GOAL_COUNT; ++g) {
            if (!goals[g].target) continue;
            targets[g] = goals[g].target(a);
            a.SetLimbGoalWeight(GOALS[g], goals[g].weight);
            a.SetLimbGoal(GOALS[g], targets[g]);
        }
    }
};
MF_REFLECT(IKDriver) {}

// A point relative to a limb's root (shoulder or hip) as the pass sees it.
std::function<Vec3(Animator&)> FromRoot(LimbGoal goal, Vec3 offset) {
    // The target is worked out inside OnIK on each pass, so it follows the root as the animation
    // moves it. The offset is added to a world position and does not turn with the body. The upper
    // bone must exist, as it is used without a null check.
    return [goal, offset](Animator& a) { return a.GetBone(BonesOf(goal).upper)->GetTransform().Position() + offset; };
}

// The members depend on their order: the rig is built in the scene, and the driver is added to the
// rig's root. Tests that need a second, undisturbed character build their own scene and rig.
class AnimatorIK : public ::testing::Test {
protected:
    // The 0.6 is the share of the second clip layer over the first. The first test blends with the
    // same number, and the tests that compare with a plain rig must pass it there too.
    void SetUp() override { rig.Animate(0.6f); }
    void Run(int frames) {
        for (int i = 0; i < frames; ++i) scene.Frame().Run(DT);
    }
    Vec3 End(LimbGoal goal) const { return rig.At(BonesOf(goal).end); }
    Vec3 Root(LimbGoal goal) const { return rig.At(BonesOf(goal).upper); }

    Scene scene;
    Rig rig{scene};
    IKDriver* driver = rig.root->AddComponent<IKDriver>();
};

TEST_F(AnimatorIK, OnIKRunsOncePerFrameOnLayerZeroAfterThePoseAndBeforeTheSolve) {
    driver->goals[3].target = FromRoot(LimbGoal::RightHand, {0.1f, -0.3f, 0.25f});
    Run(9);
    EXPECT_EQ(driver->calls, 9);
    EXPECT_EQ(driver->layer, 0);
    // the bones already hold this frame's animated pose
    Pose base, over;
    // After nine frames both clips stand at 9 * DT. Sampling them here and blending by the
    // fixture's 0.6 rebuilds the pose the thigh should have had when OnIK ran.
    rig.animator->LayerClip(0)->Sample(9 * DT, base);
    rig.animator->LayerClip(1)->Sample(9 * DT, over);
    Quat animated = Nlerp(base[static_cast<int>(BodyBone::RightUpperLeg)].Rotation,
                          over[static_cast<int>(BodyBone::RightUpperLeg)].Rotation, 0.6f);
    ExpectSameRotation(driver->thighAtCall, animated, 0.2f, "thigh during OnIK");
    // the body and every goal start where the animation put them, with no weight
    ExpectWithin(driver->bodyAtCall, rig.At(BodyBone::Hips), 1e-5f, "body");
    for (int g = 0; g < LIMB_GOAL_COUNT; ++g) {
        // The right hand was given weight 1 in each of the eight passes before, so reading zero
        // for it as well shows that weights are cleared for every pass.
        EXPECT_EQ(driver->weightAtCall[g], 0.0f) << NameOf(GOALS[g]);
        // The right hand is left out because by now it has been pulled to its target, while the
        // recorded goal is where the animation had put it.
        if (g != 3) ExpectWithin(driver->goalAtCall[g], End(GOALS[g]), 1e-5f, NameOf(GOALS[g]));
    }
    // and what OnIK asked for is solved in the same frame
    ExpectWithin(End(LimbGoal::RightHand), driver->targets[3], 1e-3f, "right hand");
}

TEST_F(AnimatorIK, OnIKIsSkippedWithoutTheIKPassAndForDisabledComponents) {
    rig.animator->IkPass = false;
    Run(3);
    EXPECT_EQ(driver->calls, 0);
    rig.animator->IkPass = true;
    driver->SetEnabled(false);
    Run(3);
    EXPECT_EQ(driver->calls, 0);
    // The counter is still zero here, so three calls in three frames also show that skipped passes
    // are not made up for later.
    driver->SetEnabled(true);
    Run(3);
    EXPECT_EQ(driver->calls, 3);
}

TEST_F(AnimatorIK, ReachableGoalsAreReachedByEveryLimb) {
    const Vec3 offsets[] = {
        {0.1f, -0.3f, 0.25f}, {0.0f, -0.5f, 0.05f}, {0.3f, 0.0f, 0.2f}, {-0.15f, -0.2f, -0.3f}, {0.0f, 0.35f, 0.1f}};
    for (LimbGoal goal : GOALS)
        for (Vec3 offset : offsets) {
            // Every limb and offset gets a fresh scene, so no pose or goal from one combination
            // affects the next.
            Scene s;
            Rig r(s);
            r.Animate(1);
            auto* d = r.root->AddComponent<IKDriver>();
            // The offsets are written for a limb of length 0.6. The longest, (0, -0.5, 0.05),
            // measures about 0.502, so after scaling each goal lies within about 84 percent of the
            // limb's own reach.
            float scale = BonesOf(goal).reach / 0.6f;  // the same directions for arms and legs
            d->goals[static_cast<int>(goal)].target = FromRoot(goal, offset * scale);
            for (int i = 0; i < 7; ++i) s.Frame().Run(DT);
            std::string what = std::string(NameOf(goal)) + " offset " + std::to_string(offset.x) + "," +
                               std::to_string(offset.y) + "," + std::to_string(offset.z);
            ExpectWithin(r.At(BonesOf(goal).end), d->targets[static_cast<int>(goal)], 1e-3f, what);
            // bones keep their lengths
            EXPECT_NEAR(Distance(r.At(BonesOf(goal).upper), r.At(BonesOf(goal).lower)) +
                            Distance(r.At(BonesOf(goal).lower), r.At(BonesOf(goal).end)),
                        BonesOf(goal).reach, 1e-4f)
                << what;
        }
}

TEST_F(AnimatorIK, GoalsOutOfReachGetAStraightLimbPointingAtThemWithoutNaNs) {
    const Vec3 directions[] = {{0, -1, 0}, {0.3f, -0.4f, 0.8f}, {-1, 0.2f, 0}, {0, 1, 0}};
    for (LimbGoal goal : GOALS)
        for (Vec3 dir : directions) {
            Scene s;
            Rig r(s);
            auto* d = r.root->AddComponent<IKDriver>();
            // Normalizing first puts each goal 3 units from the root, whatever the length of the
            // direction in the table. No clips play here, so the limbs start out hanging straight,
            // and the directions straight down and straight up lie along that line, where the limb
            // itself gives no plane to bend in.
            d->goals[static_cast<int>(goal)].target = FromRoot(goal, dir.Normalized() * 3.0f);
            for (int i = 0; i < 4; ++i) s.Frame().Run(DT);
            Vec3 root = r.At(BonesOf(goal).upper);
            Vec3 end = r.At(BonesOf(goal).end);
            Vec3 toTarget = (d->targets[static_cast<int>(goal)] - root).Normalized();
            std::string what = std::string(NameOf(goal)) + " towards " + std::to_string(dir.x) + "," +
                               std::to_string(dir.y) + "," + std::to_string(dir.z);
            // Stops at the first NaN or infinity with the limb and direction in the message,
            // before the end is used in a distance.
            ASSERT_TRUE(IsFinite(end)) << what;
            // A fully stretched limb ends exactly its reach away from the root, on the line to the
            // goal.
            ExpectWithin(end, root + toTarget * BonesOf(goal).reach, 1e-3f, what);
        }
}

TEST_F(AnimatorIK, AGoalAtTheLimbsRootFoldsTheLimbWithoutNaNs) {
    // With a zero offset the goal lies on the root itself, so the line from root to goal has no
    // length and no direction to normalize.
    driver->goals[1].target = FromRoot(LimbGoal::RightFoot, {});
    driver->goals[3].target = FromRoot(LimbGoal::RightHand, {});
    Run(3);
    for (BodyBone b : {BodyBone::RightFoot, BodyBone::RightLowerLeg, BodyBone::RightHand, BodyBone::RightLowerArm}) {
        EXPECT_TRUE(IsFinite(rig.At(b))) << BodyBoneName(b);
        // Positions alone could stay finite while a rotation is broken, so all four components are
        // checked as well, for the middle joints as much as for the ends.
        Quat q = rig.Of(b).Rotation();
        EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w))
            << BodyBoneName(b);
    }
    // as close as equal bones allow: the end folds back onto the root
    EXPECT_LT(Distance(End(LimbGoal::RightFoot), Root(LimbGoal::RightFoot)), 1e-3f);
}

TEST_F(AnimatorIK, AStraightLimbBendsKneesBackAndElbowsForward) {
    // without clips the limbs hang straight: the bend direction comes from the rig's axes
    rig.animator->SetLayerClip(0, nullptr);
    // Both layers are cleared, because a swing left playing would already bend the limbs and
    // decide the direction.
    rig.animator->SetLayerClip(1, nullptr);
    // Both goals lie straight below the root and closer than the limb is long, so the limb has to
    // bend, and any z offset of the middle joint comes from the chosen bend direction alone.
    driver->goals[1].target = FromRoot(LimbGoal::RightFoot, {0, -0.7f, 0});
    driver->goals[3].target = FromRoot(LimbGoal::RightHand, {0, -0.4f, 0});
    Run(2);
    ExpectWithin(End(LimbGoal::RightFoot), driver->targets[1], 1e-3f, "foot");
    ExpectWithin(End(LimbGoal::RightHand), driver->targets[3], 1e-3f, "hand");
    // The middle joint must leave the line from root to goal by more than 0.1: the knee towards
    // positive z, the elbow towards negative z.
    EXPECT_GT(rig.At(BodyBone::RightLowerLeg).z, Root(LimbGoal::RightFoot).z + 0.1f) << "knee forward";
    EXPECT_LT(rig.At(BodyBone::RightLowerArm).z, Root(LimbGoal::RightHand).z - 0.1f) << "elbow back";
}

TEST_F(AnimatorIK, WeightZeroLeavesTheAnimatedPoseAndPartialWeightsMeetHalfway) {
    Scene plainScene;
    Rig plain(plainScene);
    // This twin has no driver and shows the pure animation. It needs the same 0.6 as the fixture
    // and the same number of frames, or the two poses differ for reasons that have nothing to do
    // with IK.
    plain.Animate(0.6f);
    for (auto& g : driver->goals) {
        // A point far from the character, so that even a small influence of a goal with weight
        // zero would show in the comparison.
        g.target = [](Animator&) { return Vec3{5, 5, 5}; };
        g.weight = 0;
    }
    for (int i = 0; i < 13; ++i) {
        scene.Frame().Run(DT);
        plainScene.Frame().Run(DT);
    }
    for (int b = 0; b < BODY_BONE_COUNT; ++b)
        ExpectWithin(rig.At(static_cast<BodyBone>(b)), plain.At(static_cast<BodyBone>(b)), 1e-5f,
                     BodyBoneName(static_cast<BodyBone>(b)));

    // halfway between the animated hand and a reachable goal
    driver->goals = {};
    driver->goals[2].target = FromRoot(LimbGoal::LeftHand, {-0.1f, -0.2f, 0.3f});
    driver->goals[2].weight = 0.5f;
    Run(1);
    // Recorded before OnIK set any goal in this frame, so this is where the animation alone put
    // the hand, and half weight should end midway from there to the target.
    Vec3 animated = driver->goalAtCall[2];
    ExpectWithin(End(LimbGoal::LeftHand), Lerp(animated, driver->targets[2], 0.5f), 1e-3f, "half weight");
}

TEST_F(AnimatorIK, GoalsLastOnePassOnly) {
    Scene plainScene;
    Rig plain(plainScene);
    plain.Animate(0.6f);
    driver->goals[3].target = FromRoot(LimbGoal::RightHand, {0.3f, 0.1f, 0.2f});
    Run(1);
    plainScene.Frame().Run(DT);
    ExpectWithin(End(LimbGoal::RightHand), driver->targets[3], 1e-3f, "pinned");
    // Assigning nullptr empties the function, so OnIK no longer sets this goal or its weight.
    driver->goals[3].target = nullptr;
    Run(1);
    plainScene.Frame().Run(DT);
    // The pass before ended with weight 1. Reading zero at the start of this one shows that the
    // goal was dropped without anyone clearing it.
    EXPECT_EQ(driver->weightAtCall[3], 0.0f);
    ExpectWithin(End(LimbGoal::RightHand), plain.At(BodyBone::RightHand), 1e-5f, "back to the animation");
}

TEST_F(AnimatorIK, TheBodyMovesBeforeTheLimbsAreSolved) {
    // crouch: the hips go down and forward while the feet stay planted where the animation had them
    driver->bodyOffset = {0, -0.2f, 0.1f};
    // Each foot's target is its own current goal position, now set with full weight. That pins the
    // foot, while the hips move by the body offset.
    for (int g : {0, 1}) driver->goals[g].target = [g](Animator& a) { return a.LimbGoalPosition(GOALS[g]); };
    Run(5);
    ExpectWithin(rig.At(BodyBone::Hips), driver->bodyAtCall + driver->bodyOffset, 1e-5f, "hips");
    ExpectWithin(rig.animator->BodyPosition(), rig.At(BodyBone::Hips), 1e-5f, "body after the pass");
    for (int g : {0, 1}) ExpectWithin(End(GOALS[g]), driver->targets[g], 1e-3f, NameOf(GOALS[g]));
    // unpinned hands simply ride along with the body
    EXPECT_LT(End(LimbGoal::RightHand).y, driver->goalAtCall[3].y - 0.15f);
}

TEST(AnimatorIKWithoutRig, TheBodyIsTheObjectAndGoalsAreKeptForTheGame) {
    Scene scene;
    SceneObject* o = scene.CreateObject("Character");
    o->GetTransform().SetPosition({2, 0, 3});
    auto* animator = o->AddComponent<Animator>();
    auto* driver = o->AddComponent<IKDriver>();
    driver->bodyOffset = {0, 0.7f, 0.2f};
    // A fixed point is used because FromRoot needs an upper bone, and this object has none.
    driver->goals[3].target = [](Animator&) { return Vec3{1, 2, 3}; };
    scene.Frame().Run(DT);
    EXPECT_EQ(driver->calls, 1);
    ExpectWithin(driver->bodyAtCall, {2, 0, 3}, 1e-6f, "body at the object");
    // The object's position plus the offset: (2, 0, 3) and (0, 0.7, 0.2) give (2, 0.7, 3.2).
    ExpectWithin(animator->BodyPosition(), {2, 0.7f, 3.2f}, 1e-6f, "body as set");
    ExpectWithin(o->GetTransform().Position(), {2, 0, 3}, 1e-6f, "the object itself stays");
    EXPECT_EQ(animator->LimbGoalPosition(LimbGoal::RightHand), (Vec3{1, 2, 3}));
    // Goal and weight can still be read once the frame is over, although no limb was there to
    // solve.
    EXPECT_EQ(animator->LimbGoalWeight(LimbGoal::RightHand), 1.0f);
}

TEST(TwoBoneIKSwing, CarriesOneDirectionOntoAnother) {
    // Opposite directions have no single turning axis, and nearly equal ones have an axis that is
    // hard to compute. Any axis will do, as only the resulting direction is checked.
    const std::pair<Vec3, Vec3> cases[] = {
        {{0, -1, 0}, {0, 0, 1}},           {{1, 0, 0}, {-1, 0, 0}},  // opposite
        {{0, 1, 0}, {0.0001f, 1, 0}},                                // nearly the same
        {{0.3f, -2, 0.5f}, {-1, 0.2f, 4}}, {{0, 0, 2}, {0, 0, 5}},
    };
    for (auto [from, to] : cases) {
        Vec3 turned = SwingBetween(from, to) * from;
        ExpectWithin(turned.Normalized(), to.Normalized(), 1e-5f, "swing");
        // The swing only turns and does not scale: from (0, 0, 2) to (0, 0, 5) the length stays 2.
        EXPECT_NEAR(turned.Length(), from.Length(), 1e-5f);
    }
    // A zero vector has no direction to turn from, so the result is no rotation at all.
    EXPECT_EQ(SwingBetween({}, {1, 0, 0}), Quat::Identity());
}

}  // namespace
}  // namespace mf::test
