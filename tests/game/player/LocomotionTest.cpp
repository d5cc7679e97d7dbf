// The character's locomotion: idle and walk blend by "Speed", the seat takes over with "Seated", the
// walk's footsteps, and the character's own clips.
#include "game/player/Locomotion.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/anim/Animator.h"
#include "game/player/LocomotionClips.h"
#include "tests/engine/anim/RigFixture.h"

namespace mf::test {
namespace {

// Records the scene time of every footstep.
class Footsteps : public Component {
    MF_TYPE(Footsteps)
public:
    // Times pile up here until a test clears the list, so a test that runs several cases has to
    // empty it between them.
    std::vector<double> steps;
    void FootStepEvent() { steps.push_back(GetTime().GameTime); }
};
// Nothing here calls FootStepEvent directly. The walk clip's events carry a function name, so the
// method has to be registered under the name they use, or no step is recorded.
MF_REFLECT(Footsteps) { MF_METHOD(FootStepEvent); }

// The local rotation `Bone` gets when `Clip` alone plays at `time`.
Quat Sampled(const AnimationClip& clip, float time, BodyBone bone) {
    Pose pose;
    clip.Sample(time, pose);
    return pose[static_cast<int>(bone)].Rotation;
}

// Members are built in the order they are declared: the rig needs the scene, and Locomotion is
// added to the rig's root. Reordering them would use a member before it exists.
class LocomotionTest : public ::testing::Test {
protected:
    void Run(int frames) {
        // After n frames a clip that began at zero has played n * DT, so the tests sample their
        // expected poses at that same product.
        for (int i = 0; i < frames; ++i) scene.Frame().Run(DT);
    }

    Scene scene;
    Rig rig{scene};
    Locomotion* locomotion = rig.root->AddComponent<Locomotion>();
};

TEST_F(LocomotionTest, PlaysItsClipsAsTheAnimatorsIdleWalkAndSeatedLayers) {
    Run(1);
    ASSERT_EQ(rig.animator->LayerCount(), 3);
    EXPECT_EQ(rig.animator->LayerClip(rig.animator->FindLayer(Locomotion::IDLE_LAYER)), locomotion->IdleClip);
    EXPECT_EQ(rig.animator->LayerClip(rig.animator->FindLayer(Locomotion::WALK_LAYER)), locomotion->WalkClip);
    EXPECT_EQ(rig.animator->LayerClip(rig.animator->FindLayer(Locomotion::SEATED_LAYER)), locomotion->SeatedClip);
    EXPECT_EQ(rig.animator->FindLayer(Locomotion::IDLE_LAYER), 0) << "the walk and the seat blend over the idle";
}

TEST_F(LocomotionTest, TheBlendFollowsSpeedFromIdleToWalk) {
    struct Case {
        float speed;
        float walkWeight;
    };
    // Speeds from 0 to 1 come through unchanged as the walk's weight, and 3 is held at 1. Each
    // case builds its own scene, so both clips start from zero and no earlier speed lingers.
    for (Case c : {Case{0, 0}, Case{0.25f, 0.25f}, Case{0.5f, 0.5f}, Case{1, 1}, Case{3, 1}}) {
        Scene s;
        Rig r(s);
        auto* l = r.root->AddComponent<Locomotion>();
        r.animator->SetParameter(Locomotion::SPEED_PARAMETER, c.speed);
        const int frames = 11;
        for (int i = 0; i < frames; ++i) s.Frame().Run(DT);
        const float t = frames * DT;
        EXPECT_FLOAT_EQ(l->WalkWeight(), c.walkWeight) << c.speed;
        for (BodyBone bone :
             {BodyBone::RightUpperLeg, BodyBone::LeftLowerLeg, BodyBone::RightUpperArm, BodyBone::Spine}) {
            // Idle and walk run side by side from the same start, so both are sampled at the same
            // t. At Speed 0.25 the expected rotation lies a quarter of the way from the idle pose
            // to the walk pose.
            Quat expected = Nlerp(Sampled(*l->IdleClip, t, bone), Sampled(*l->WalkClip, t, bone), c.walkWeight);
            ExpectSameRotation(r.Of(bone).LocalRotation(), expected, 0.2f,
                               std::string(BodyBoneName(bone)) + " at Speed " + std::to_string(c.speed));
        }
    }
    // the two clips really differ where it is checked, so the cases above tell idle from walk
    EXPECT_GT(Angle(Sampled(*locomotion->IdleClip, 11 * DT, BodyBone::RightUpperLeg),
                    Sampled(*locomotion->WalkClip, 11 * DT, BodyBone::RightUpperLeg)),
              10.0f);
}

TEST_F(LocomotionTest, WalkSpeedSetsTheSpeedOfAFullWalk) {
    // The weight is Speed over WalkSpeed, here 2 / 4 = 0.5. A weight that ignored WalkSpeed would
    // be held at 1 for this Speed.
    locomotion->WalkSpeed = 4;
    rig.animator->SetParameter(Animator::ParameterId("Speed"), 2);
    Run(1);
    EXPECT_FLOAT_EQ(locomotion->WalkWeight(), 0.5f);
    EXPECT_FLOAT_EQ(rig.animator->LayerWeight(rig.animator->FindLayer(Locomotion::WALK_LAYER)), 0.5f);
}

TEST_F(LocomotionTest, TheSeatedParameterTakesOverFromTheWalk) {
    const AnimationClip& seated = *locomotion->SeatedClip;
    rig.animator->SetParameter("Speed", 1);
    rig.animator->SetBool("Seated", true);
    // Speed 1 alone would show the full walk. With Seated also at 1 the limbs must match the
    // seated clip by itself, sampled at 5 * DT, with nothing of the walk left in them.
    Run(5);
    EXPECT_FLOAT_EQ(locomotion->SeatedWeight(), 1);
    for (BodyBone bone : {BodyBone::RightUpperLeg, BodyBone::LeftLowerLeg, BodyBone::RightUpperArm})
        ExpectSameRotation(rig.Of(bone).LocalRotation(), Sampled(seated, 5 * DT, bone), 0.2f, BodyBoneName(bone));
    // the thighs sit forward, close to horizontal
    Vec3 thigh = rig.Of(BodyBone::RightLowerLeg).Position() - rig.Of(BodyBone::RightUpperLeg).Position();
    // The vector runs from hip to knee in world space, so this checks where the bone chain ends
    // up, not only the local rotations compared above.
    EXPECT_GT(thigh.z, 0.35f);

    // The same parameter that SetBool wrote now takes a fraction. One frame is enough for the
    // weight to become 0.5, so the seat is not eased in over time.
    rig.animator->SetParameter("Seated", 0.5f);
    Run(1);
    EXPECT_FLOAT_EQ(locomotion->SeatedWeight(), 0.5f);
    // Five frames ran before and one since, so both clips now stand at 6 * DT. The seat blends
    // over the finished walk pose, which is why the walk comes first in the Nlerp.
    Quat walkPose = Sampled(*locomotion->WalkClip, 6 * DT, BodyBone::RightUpperLeg);
    Quat half = Nlerp(walkPose, Sampled(seated, 6 * DT, BodyBone::RightUpperLeg), 0.5f);
    ExpectSameRotation(rig.Of(BodyBone::RightUpperLeg).LocalRotation(), half, 0.2f, "half seated");
}

TEST_F(LocomotionTest, TheWalksFootstepsFireOnlyWhileTheWalkLeadsTheBlend) {
    auto* listener = rig.root->AddComponent<Footsteps>();
    struct Case {
        float speed;
        float seated;
        size_t steps;
    };
    // A walk weight of exactly 0.5 already fires steps, while 0.4 does not. Seated at 0.4 leaves
    // the walk the larger share, and Seated at 1 silences it. The clips are not restarted between
    // cases, but each case spans a whole cycle, so both footfalls come up once wherever the cycle
    // begins.
    const Case cases[] = {{0, 0, 0}, {0.4f, 0, 0}, {0.5f, 0, 2}, {1, 0, 2}, {1, 1, 0}, {1, 0.4f, 2}};
    for (const Case& c : cases) {
        listener->steps.clear();
        rig.animator->SetParameter("Speed", c.speed);
        rig.animator->SetParameter("Seated", c.seated);
        Run(50);  // one cycle of the walk
        EXPECT_EQ(listener->steps.size(), c.steps) << "Speed " << c.speed << ", Seated " << c.seated;
    }
}

TEST_F(LocomotionTest, FootstepsFallAtTheWalksFootfalls) {
    auto* listener = rig.root->AddComponent<Footsteps>();
    rig.animator->SetParameter("Speed", 1);
    Run(100);  // two seconds: two cycles of the walk
    const double expected[] = {LocomotionClips::RIGHT_FOOTFALL, LocomotionClips::LEFT_FOOTFALL,
                               1 + LocomotionClips::RIGHT_FOOTFALL, 1 + LocomotionClips::LEFT_FOOTFALL};
    // The loop below indexes four entries, so any other count has to stop the test here.
    ASSERT_EQ(listener->steps.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        // called in the frame whose step passed the footfall
        EXPECT_GE(listener->steps[i], expected[i] - 1e-4) << i;
        EXPECT_LT(listener->steps[i], expected[i] + DT) << i;
    }
}

TEST_F(LocomotionTest, ClipsChangedInItsDataReachTheAnimator) {
    rig.animator->SetParameter("Speed", 0);
    Run(2);
    // The clip is taken away after the layers are already playing, so this passes only if
    // Locomotion hands later changes to the animator as well as its first setup.
    locomotion->IdleClip = nullptr;
    Run(2);
    EXPECT_EQ(rig.animator->LayerClip(0), nullptr);
    // Speed is 0, so the walk adds nothing. Without an idle clip the bones must return to identity
    // and not freeze in the last idle pose.
    for (BodyBone bone : {BodyBone::RightUpperLeg, BodyBone::Spine})
        EXPECT_EQ(rig.Of(bone).LocalRotation(), Quat::Identity()) << BodyBoneName(bone);
}

TEST(LocomotionData, NeedsAnAnimatorOnItsObject) {
    Scene scene;
    SceneObject* o = scene.CreateObject("Character");
    auto* locomotion = o->AddComponent<Locomotion>();
    // No frame runs in this test. The answer has to follow the components present at the moment of
    // the call, so adding the Animator changes it at once.
    EXPECT_EQ(locomotion->MissingSceneData(), "no Animator on the object");
    o->AddComponent<Animator>();
    EXPECT_EQ(locomotion->MissingSceneData(), "");
}

TEST(LocomotionClipsTest, WalkLandsEachFootOncePerCycleAndEveryClipKeysTheLimbs) {
    auto walk = LocomotionClips::Walk("Step");
    ASSERT_EQ(walk->Events.size(), 2u);
    EXPECT_FLOAT_EQ(walk->Events[0].Time, LocomotionClips::RIGHT_FOOTFALL);
    EXPECT_FLOAT_EQ(walk->Events[1].Time, LocomotionClips::LEFT_FOOTFALL);
    EXPECT_EQ(walk->Events[0].FunctionName, "Step");
    EXPECT_TRUE(LocomotionClips::Walk("")->Events.empty());
    for (auto clip : {LocomotionClips::Idle(), walk, LocomotionClips::Seated()}) {
        EXPECT_TRUE(clip->Loop);
        Pose pose;
        // A limb without a key would stay at identity, so a turn of more than one degree shows
        // that the clip moves it.
        clip->Sample(0.3f, pose);
        for (BodyBone b : {BodyBone::RightUpperLeg, BodyBone::LeftLowerLeg, BodyBone::RightLowerArm})
            EXPECT_GT(Angle(pose[static_cast<int>(b)].Rotation, Quat::Identity()), 1.0f) << BodyBoneName(b);
    }
    // the stride: at the right footfall the right thigh is forward (negative turn) and the left back
    Pose strike;
    walk->Sample(LocomotionClips::RIGHT_FOOTFALL, strike);
    // Turning the down vector by the upper leg's rotation gives the direction of the thigh. Its z
    // is the sine of the swing, so 0.3 asks for about 17 degrees forward, and -0.3 for as much
    // backward on the other leg.
    Vec3 rightShin = strike[static_cast<int>(BodyBone::RightUpperLeg)].Rotation * Vec3::Down();
    Vec3 leftShin = strike[static_cast<int>(BodyBone::LeftUpperLeg)].Rotation * Vec3::Down();
    EXPECT_GT(rightShin.z, 0.3f);
    EXPECT_LT(leftShin.z, -0.3f);
}

}  // namespace
}  // namespace mf::test
