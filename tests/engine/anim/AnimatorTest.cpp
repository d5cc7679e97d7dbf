// The animator's pose: the rig, the locomotion blend, the seated pose and the clips' events.
#include <gtest/gtest.h>

#include <vector>

#include "RigFixture.h"
#include "engine/anim/AnimationSystem.h"
#include "engine/anim/ProceduralClips.h"
#include "engine/core/AllocationCounter.h"

namespace mf::test {
namespace {

// Records the scene time of every animation event it receives.
class StepListener : public Component {
    MF_TYPE(StepListener)
public:
    std::vector<double> steps;
    std::vector<std::string> words;
    int counted = 0;

    void FootStepEvent() { steps.push_back(GetTime().GameTime); }
    void Say(const std::string& word) { words.push_back(word); }
    void Count(int) { ++counted; }
};
MF_REFLECT(StepListener) {
    MF_METHOD(FootStepEvent);
    MF_METHOD(Say);
    MF_METHOD(Count);
}

// Only counts footsteps, so receiving one allocates nothing.
class StepTally : public Component {
    MF_TYPE(StepTally)
public:
    int steps = 0;
    void FootStepEvent() { ++steps; }
};
MF_REFLECT(StepTally) { MF_METHOD(FootStepEvent); }

class AnimatorTest : public ::testing::Test {
protected:
    void Run(int frames) {
        for (int i = 0; i < frames; ++i) scene.RunFrame(DT);
    }
    // The local rotation the animator should give `Bone` when `Clip` alone plays at `time`.
    static Quat Sampled(const AnimationClip& clip, float time, BodyBone bone) {
        Pose pose;
        clip.Sample(time, pose);
        return pose[static_cast<int>(bone)].Rotation;
    }

    Scene scene;
    Rig rig{scene};
};

TEST_F(AnimatorTest, FindsTheBonesByNameBelowItsObjectAndAddsItselfToTheScenesAnimation) {
    Run(1);
    for (int b = 0; b < BODY_BONE_COUNT; ++b) {
        SceneObject* bone = rig.animator->GetBone(static_cast<BodyBone>(b));
        ASSERT_NE(bone, nullptr) << BodyBoneName(static_cast<BodyBone>(b));
        EXPECT_EQ(bone->Name(), rig.animator->Rig.NameOf(static_cast<BodyBone>(b)));
        EXPECT_TRUE(bone->IsDescendantOf(rig.root));
    }
    ASSERT_NE(scene.Systems().Find<AnimationSystem>(), nullptr);
    EXPECT_EQ(scene.Systems().Find<AnimationSystem>()->AnimatorCount(), 1);
    rig.animator->SetEnabled(false);
    EXPECT_EQ(scene.Systems().Find<AnimationSystem>()->AnimatorCount(), 0);
}

TEST_F(AnimatorTest, RenamedAndMissingBonesFollowTheRigNames) {
    scene.Find("Character/Model/Hips/Spine/Head")->SetName("Skull");
    rig.animator->Rig.Head = "Skull";
    rig.animator->Rig.LeftFoot = "";
    Run(1);
    ASSERT_NE(rig.animator->GetBone(BodyBone::Head), nullptr);
    EXPECT_EQ(rig.animator->GetBone(BodyBone::Head)->Name(), "Skull");
    EXPECT_EQ(rig.animator->GetBone(BodyBone::LeftFoot), nullptr);
    Run(3);  // a missing bone is simply not posed
    EXPECT_EQ(scene.Find("Character/Model/Hips/UpperLeg.L/LowerLeg.L/Foot.L")->GetTransform().LocalRotation(),
              Quat::Identity());
}

TEST_F(AnimatorTest, TheLocomotionBlendFollowsSpeedFromIdleToWalk) {
    const auto& idle = *rig.animator->IdleClip;
    const auto& walk = *rig.animator->WalkClip;
    struct Case {
        float speed;
        float walkWeight;
    };
    for (Case c : {Case{0, 0}, Case{0.25f, 0.25f}, Case{0.5f, 0.5f}, Case{1, 1}, Case{3, 1}}) {
        Scene s;
        Rig r(s);
        r.animator->SetParameter("Speed", c.speed);
        const int frames = 11;
        for (int i = 0; i < frames; ++i) s.RunFrame(DT);
        const float t = frames * DT;
        EXPECT_FLOAT_EQ(r.animator->WalkWeight(), c.walkWeight) << c.speed;
        for (BodyBone bone :
             {BodyBone::RightUpperLeg, BodyBone::LeftLowerLeg, BodyBone::RightUpperArm, BodyBone::Spine}) {
            Quat expected = Nlerp(Sampled(idle, t, bone), Sampled(walk, t, bone), c.walkWeight);
            ExpectSameRotation(r.Of(bone).LocalRotation(), expected, 0.2f,
                               std::string(BodyBoneName(bone)) + " at Speed " + std::to_string(c.speed));
        }
    }
    // the two clips really differ where it is checked, so the cases above tell idle from walk
    EXPECT_GT(Angle(Sampled(idle, 11 * DT, BodyBone::RightUpperLeg), Sampled(walk, 11 * DT, BodyBone::RightUpperLeg)),
              10.0f);
}

TEST_F(AnimatorTest, WalkSpeedSetsTheSpeedOfAFullWalk) {
    rig.animator->WalkSpeed = 4;
    rig.animator->SetParameter(Animator::ParameterId("Speed"), 2);
    Run(1);
    EXPECT_FLOAT_EQ(rig.animator->WalkWeight(), 0.5f);
}

TEST_F(AnimatorTest, TheSeatedParameterTakesOverFromTheLocomotion) {
    const auto& seated = *rig.animator->SeatedClip;
    rig.animator->SetParameter("Speed", 1);
    rig.animator->SetBool("Seated", true);
    EXPECT_TRUE(rig.animator->GetBool("Seated"));
    Run(5);
    EXPECT_FLOAT_EQ(rig.animator->SeatedWeight(), 1);
    for (BodyBone bone : {BodyBone::RightUpperLeg, BodyBone::LeftLowerLeg, BodyBone::RightUpperArm})
        ExpectSameRotation(rig.Of(bone).LocalRotation(), Sampled(seated, 5 * DT, bone), 0.2f, BodyBoneName(bone));
    // the thighs sit forward, close to horizontal
    Vec3 thigh = rig.Of(BodyBone::RightLowerLeg).Position() - rig.Of(BodyBone::RightUpperLeg).Position();
    EXPECT_GT(thigh.z, 0.35f);

    rig.animator->SetParameter("Seated", 0.5f);
    Run(1);
    EXPECT_FLOAT_EQ(rig.animator->SeatedWeight(), 0.5f);
    Quat walkPose = Sampled(*rig.animator->WalkClip, 6 * DT, BodyBone::RightUpperLeg);
    Quat half = Nlerp(walkPose, Sampled(seated, 6 * DT, BodyBone::RightUpperLeg), 0.5f);
    ExpectSameRotation(rig.Of(BodyBone::RightUpperLeg).LocalRotation(), half, 0.2f, "half seated");
}

TEST_F(AnimatorTest, ThePoseIsAnOffsetFromTheRestPoseTheRigHadWhenBound) {
    Transform& thigh = scene.Find("Character/Model/Hips/UpperLeg.R")->GetTransform();
    const Quat rest = Quat::Euler(0, 30, 0);
    thigh.SetLocalRotation(rest);
    rig.animator->SetParameter("Speed", 1);
    Run(7);
    Pose pose;
    rig.animator->WalkClip->Sample(7 * DT, pose);
    const BonePose& offset = pose[static_cast<int>(BodyBone::RightUpperLeg)];
    ExpectSameRotation(thigh.LocalRotation(), rest * offset.Rotation, 0.2f, "thigh");
    // positions: the hips bob around where they rested
    const BonePose& hips = pose[static_cast<int>(BodyBone::Hips)];
    ExpectWithin(rig.Of(BodyBone::Hips).LocalPosition(), Vec3{0, 1, 0} + hips.Position, 1e-5f, "hips");
    EXPECT_NE(hips.Position, Vec3::Zero());
}

TEST_F(AnimatorTest, ClipsWithoutAnAssetLeaveTheirBonesAtRest) {
    rig.animator->IdleClip = nullptr;
    Run(4);
    for (BodyBone bone : {BodyBone::RightUpperLeg, BodyBone::Spine})
        EXPECT_EQ(rig.Of(bone).LocalRotation(), Quat::Identity()) << BodyBoneName(bone);
}

TEST_F(AnimatorTest, FootstepsFireOncePerCycleAtTheirPhaseAndCallTheMethod) {
    auto* listener = rig.root->AddComponent<StepListener>();
    rig.animator->SetParameter("Speed", 1);
    Run(100);  // two seconds: two cycles of the walk
    const double expected[] = {0.25, 0.75, 1.25, 1.75};
    ASSERT_EQ(listener->steps.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        // called in the frame whose step passed the footfall
        EXPECT_GE(listener->steps[i], expected[i] - 1e-4) << i;
        EXPECT_LT(listener->steps[i], expected[i] + DT) << i;
    }
}

TEST_F(AnimatorTest, EventsFollowThePlaybackSpeedAndStopWithTheAnimator) {
    auto* listener = rig.root->AddComponent<StepListener>();
    rig.animator->SetParameter("Speed", 1);
    rig.animator->Speed = 2;
    Run(50);  // one second at double speed: two cycles
    EXPECT_EQ(listener->steps.size(), 4u);
    rig.animator->SetEnabled(false);
    Run(50);
    EXPECT_EQ(listener->steps.size(), 4u);
}

TEST_F(AnimatorTest, EventsOfAClipFireOnlyWhileItsWeightIsAtLeastTheThreshold) {
    auto* listener = rig.root->AddComponent<StepListener>();
    struct Case {
        float speed;
        float seated;
        size_t steps;
    };
    const Case cases[] = {{0, 0, 0}, {0.4f, 0, 0}, {0.5f, 0, 2}, {1, 0, 2}, {1, 1, 0}, {1, 0.4f, 2}};
    for (const Case& c : cases) {
        listener->steps.clear();
        rig.animator->SetParameter("Speed", c.speed);
        rig.animator->SetParameter("Seated", c.seated);
        Run(50);  // one cycle
        EXPECT_EQ(listener->steps.size(), c.steps) << "Speed " << c.speed << ", Seated " << c.seated;
    }
}

TEST_F(AnimatorTest, EventsPassTheirStringToMethodsThatTakeOneAndSkipMethodsOfOtherKinds) {
    auto clip = std::make_shared<AnimationClip>();
    clip->Length = 0.5f;
    clip->AddEvent(0.1f, "Say", "hello");
    clip->AddEvent(0.2f, "Count", "7");
    rig.animator->IdleClip = clip;
    auto* listener = rig.root->AddComponent<StepListener>();
    auto* second = rig.root->AddComponent<StepListener>();
    second->SetEnabled(false);                                                    // disabled components are not called
    auto* onChild = scene.Find("Character/Model")->AddComponent<StepListener>();  // nor those of other objects
    Run(50);                                                                      // two cycles
    EXPECT_EQ(listener->words, (std::vector<std::string>{"hello", "hello"}));
    EXPECT_EQ(listener->counted, 0);
    EXPECT_TRUE(second->words.empty());
    EXPECT_TRUE(onChild->words.empty());
}

TEST_F(AnimatorTest, ParametersAreKeptByHashAndReadZeroUntilSet) {
    EXPECT_EQ(rig.animator->GetParameter("Speed"), 0.0f);
    rig.animator->SetParameter("Speed", 0.7f);
    EXPECT_FLOAT_EQ(rig.animator->GetParameter(Animator::ParameterId("Speed")), 0.7f);
    EXPECT_EQ(Animator::ParameterId("Speed"), Animator::ParameterId(std::string("Spe") + "ed"));
    EXPECT_NE(Animator::ParameterId("Speed"), Animator::ParameterId("Seated"));
}

TEST_F(AnimatorTest, SteadyAnimationAllocatesNothing) {
    auto* tally = rig.root->AddComponent<StepTally>();
    rig.animator->SetParameter("Speed", 1);
    rig.animator->SetParameter("Seated", 0.3f);
    Run(60);  // warm up: every clip has played and fired its events
    const int speedId = Animator::ParameterId("Speed");
    uint64_t before = AllocationCount();
    for (int i = 0; i < 120; ++i) {
        rig.animator->SetParameter(speedId, 0.9f + 0.1f * static_cast<float>(i % 2));
        scene.RunFrame(DT);
    }
    EXPECT_EQ(AllocationCount() - before, 0u);
    EXPECT_GE(tally->steps, 4);  // events fired while counting
    EXPECT_GT(before, 0u);       // the counting hook is linked, so zero means zero
}

}  // namespace
}  // namespace mf::test
