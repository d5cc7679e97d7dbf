// The animator's pose: the rig, the clip layers and their blend, and the clips' events.
#include <gtest/gtest.h>

#include <vector>

#include "RigFixture.h"
#include "engine/anim/AnimationSystem.h"
#include "engine/core/AllocationCounter.h"
#include "tests/support/ExpectAssert.h"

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
    // Takes a number, not a string, so an event that carries text must skip it. The count is there
    // to show that it stays zero.
    void Count(int) { ++counted; }
};
// Clip events give their method as a string, so these names and the strings passed to AddEvent
// have to change together.
MF_REFLECT(StepListener) {
    MF_METHOD(FootStepEvent);
    MF_METHOD(Say);
    MF_METHOD(Count);
}

// Only counts footsteps, so receiving one allocates nothing.
class StepTally : public Component {
    MF_TYPE(StepTally)
public:
    // A plain counter, because the vector in StepListener would allocate as it grows and spoil the
    // allocation count.
    int steps = 0;
    void FootStepEvent() { ++steps; }
};
MF_REFLECT(StepTally) { MF_METHOD(FootStepEvent); }

// A swing that calls FootStepEvent at 0.25 s and 0.75 s of each 1 s cycle.
std::shared_ptr<AnimationClip> SteppingClip() {
    auto clip = SwingClip(30);
    // The two events are half a cycle apart, so any whole cycle contains exactly two, wherever it
    // starts.
    clip->AddEvent(0.25f, "FootStepEvent");
    clip->AddEvent(0.75f, "FootStepEvent");
    return clip;
}

// The rig starts without layers and each test adds its own, which is why the first one added gets
// index 0. Time moves only through Run, and 50 frames make one second.
class AnimatorTest : public ::testing::Test {
protected:
    void Run(int frames) {
        for (int i = 0; i < frames; ++i) scene.Frame().Run(DT);
    }
    // The local rotation the animator should give `Bone` when `Clip` alone plays at `time`.
    static Quat Sampled(const AnimationClip& clip, float time, BodyBone bone) {
        // Samples the clip directly, without the animator, so expected rotations do not depend on
        // the blending under test.
        Pose pose;
        clip.Sample(time, pose);
        return pose[static_cast<int>(bone)].Rotation;
    }

    Scene scene;
    Rig rig{scene};
};

TEST_F(AnimatorTest, FindsTheBonesByNameBelowItsObjectAndAddsItselfToTheScenesAnimation) {
    // One frame is run first, so the animator has had its chance to bind before the bones are
    // asked for.
    Run(1);
    for (int b = 0; b < BODY_BONE_COUNT; ++b) {
        SceneObject* bone = rig.animator->GetBone(static_cast<BodyBone>(b));
        // A missing bone ends the test here, as the lines below use the pointer.
        ASSERT_NE(bone, nullptr) << BodyBoneName(static_cast<BodyBone>(b));
        EXPECT_EQ(bone->Name(), rig.animator->Rig.NameOf(static_cast<BodyBone>(b)));
        EXPECT_TRUE(bone->IsDescendantOf(rig.root));
    }
    ASSERT_NE(scene.Systems().Find<AnimationSystem>(), nullptr);
    EXPECT_EQ(scene.Systems().Find<AnimationSystem>()->AnimatorCount(), 1);
    rig.animator->SetEnabled(false);
    // No frame runs in between: disabling takes the animator out of the system at once.
    EXPECT_EQ(scene.Systems().Find<AnimationSystem>()->AnimatorCount(), 0);
}

TEST_F(AnimatorTest, RenamedAndMissingBonesFollowTheRigNames) {
    scene.Find("Character/Model/Hips/Spine/Head")->SetName("Skull");
    // Object and rig name are changed together before the first frame, so binding already sees the
    // new name. An empty rig name, as for the left foot, leaves that role without a bone.
    rig.animator->Rig.Head = "Skull";
    rig.animator->Rig.LeftFoot = "";
    rig.animator->AddLayer("Swing", SwingClip(20));
    Run(1);
    ASSERT_NE(rig.animator->GetBone(BodyBone::Head), nullptr);
    EXPECT_EQ(rig.animator->GetBone(BodyBone::Head)->Name(), "Skull");
    EXPECT_EQ(rig.animator->GetBone(BodyBone::LeftFoot), nullptr);
    Run(3);  // a missing bone is simply not posed
    // Looked up by path, since GetBone gives null for this role. The foot keeps its rest rotation
    // while the lower leg above it, checked next, is still posed.
    EXPECT_EQ(scene.Find("Character/Model/Hips/UpperLeg.L/LowerLeg.L/Foot.L")->GetTransform().LocalRotation(),
              Quat::Identity());
    EXPECT_NE(rig.Of(BodyBone::LeftLowerLeg).LocalRotation(), Quat::Identity());
}

TEST_F(AnimatorTest, LayersAreFoundByNameAndKeepTheirClipAndWeight) {
    auto base = SwingClip(10);
    // AddLayer returns the new layer's index, counted from 0 in the order of adding. That order is
    // also the blending order.
    EXPECT_EQ(rig.animator->AddLayer("Base", base), 0);
    EXPECT_EQ(rig.animator->AddLayer("Over", nullptr), 1);
    EXPECT_EQ(rig.animator->LayerCount(), 2);
    EXPECT_EQ(rig.animator->FindLayer("Over"), 1);
    EXPECT_EQ(rig.animator->FindLayer("Under"), -1);
    EXPECT_EQ(rig.animator->LayerName(0), "Base");
    EXPECT_EQ(rig.animator->LayerClip(0), base);
    EXPECT_EQ(rig.animator->LayerWeight(1), 1.0f) << "a layer starts at full weight";
    // Weights are limited to 0 and 1 at both ends: 1.5 becomes 1 and -2 becomes 0.
    rig.animator->SetLayerWeight(1, 1.5f);
    EXPECT_EQ(rig.animator->LayerWeight(1), 1.0f);
    rig.animator->SetLayerWeight(1, -2);
    EXPECT_EQ(rig.animator->LayerWeight(1), 0.0f);
    // Layer names must be unique, since FindLayer looks them up by name. With two layers, index 2
    // below is the first one out of range.
    EXPECT_ASSERTION(rig.animator->AddLayer("Base", nullptr));
    EXPECT_ASSERTION(rig.animator->SetLayerWeight(2, 1));
}

TEST_F(AnimatorTest, EachLayerBlendsOverThePoseOfTheLayersBeforeIt) {
    auto a = SwingClip(20);
    auto b = SwingClip(-35);
    auto c = SwingClip(60);
    struct Case {
        float b, c;
        float shares[3];
    };
    // A layer takes its weight and leaves the rest to those before it. With B and C both at 0.5, C
    // has 0.5, B has 0.5 * 0.5 = 0.25 and A keeps the remaining 0.25. In each row the shares add
    // up to 1, and a top layer at full weight hides everything below.
    const Case cases[] = {{0, 0, {1, 0, 0}},          {0.25f, 0, {0.75f, 0.25f, 0}},
                          {1, 0, {0, 1, 0}},          {0.5f, 0.5f, {0.25f, 0.25f, 0.5f}},
                          {1, 0.4f, {0, 0.6f, 0.4f}}, {0.3f, 1, {0, 0, 1}}};
    for (const Case& k : cases) {
        // The clips are shared by all cases, but scene and rig are new, so each case starts at
        // clip time 0.
        Scene s;
        Rig r(s);
        r.animator->AddLayer("A", a);
        r.animator->SetLayerWeight(r.animator->AddLayer("B", b), k.b);
        r.animator->SetLayerWeight(r.animator->AddLayer("C", c), k.c);
        const int frames = 11;
        for (int i = 0; i < frames; ++i) s.Frame().Run(DT);
        const float t = frames * DT;
        const std::string what = "B " + std::to_string(k.b) + ", C " + std::to_string(k.c);
        for (int layer = 0; layer < 3; ++layer)
            EXPECT_NEAR(r.animator->LayerShare(layer), k.shares[layer], 1e-6f) << what << ", layer " << layer;
        for (BodyBone bone :
             {BodyBone::RightUpperLeg, BodyBone::LeftLowerLeg, BodyBone::RightUpperArm, BodyBone::Spine}) {
            // The blends are nested in layer order: B over A, then C over that result. Nlerp
            // normalizes after each step, so a single weighted sum of the three would not be the
            // same calculation.
            Quat expected = Nlerp(Nlerp(Sampled(*a, t, bone), Sampled(*b, t, bone), k.b), Sampled(*c, t, bone), k.c);
            ExpectSameRotation(r.Of(bone).LocalRotation(), expected, 0.2f,
                               std::string(BodyBoneName(bone)) + ", " + what);
        }
    }
    // the clips really differ where it is checked, so the cases above tell one from another
    EXPECT_GT(Angle(Sampled(*a, 11 * DT, BodyBone::RightUpperLeg), Sampled(*b, 11 * DT, BodyBone::RightUpperLeg)),
              10.0f);
}

TEST_F(AnimatorTest, AFirstLayerBelowFullWeightBlendsFromTheRestPose) {
    auto swing = SwingClip(40);
    rig.animator->SetLayerWeight(rig.animator->AddLayer("Swing", swing), 0.5f);
    Run(5);
    // With no layer below it, the missing half of the weight goes to the rest pose, which is the
    // identity for this rig.
    Quat half = Nlerp(Quat::Identity(), Sampled(*swing, 5 * DT, BodyBone::RightUpperLeg), 0.5f);
    ExpectSameRotation(rig.Of(BodyBone::RightUpperLeg).LocalRotation(), half, 0.2f, "half the swing");
}

TEST_F(AnimatorTest, ThePoseIsAnOffsetFromTheRestPoseTheRigHadWhenBound) {
    Transform& thigh = scene.Find("Character/Model/Hips/UpperLeg.R")->GetTransform();
    const Quat rest = Quat::Euler(0, 30, 0);
    // Set before the first frame, so this turned thigh is what the animator takes as its rest
    // pose.
    thigh.SetLocalRotation(rest);
    auto swing = SwingClip(25);
    rig.animator->AddLayer("Swing", swing);
    Run(7);
    Pose pose;
    swing->Sample(7 * DT, pose);
    const BonePose& offset = pose[static_cast<int>(BodyBone::RightUpperLeg)];
    // The order of the product matters: the clip's rotation is applied within the frame of the
    // rest rotation, and swapping the two would turn the thigh about other axes.
    ExpectSameRotation(thigh.LocalRotation(), rest * offset.Rotation, 0.2f, "thigh");
    // positions: the hips bob around where they rested
    const BonePose& hips = pose[static_cast<int>(BodyBone::Hips)];
    ExpectWithin(rig.Of(BodyBone::Hips).LocalPosition(), Vec3{0, 1, 0} + hips.Position, 1e-5f, "hips");
    // Makes sure the hips do move at this time. With a zero offset the check above would pass even
    // if clip positions were ignored.
    EXPECT_NE(hips.Position, Vec3::Zero());
}

TEST_F(AnimatorTest, LayersWithoutAClipHoldTheRestPose) {
    rig.animator->AddLayer("Empty", nullptr);
    Run(4);
    for (BodyBone bone : {BodyBone::RightUpperLeg, BodyBone::Spine})
        EXPECT_EQ(rig.Of(bone).LocalRotation(), Quat::Identity()) << BodyBoneName(bone);
    // The clip goes into a layer that has already run for four frames, so an animator that looked
    // at clips only when binding would fail here.
    rig.animator->SetLayerClip(0, SwingClip(20));
    Run(1);
    EXPECT_NE(rig.Of(BodyBone::Spine).LocalRotation(), Quat::Identity()) << "a clip set later plays";
}

TEST_F(AnimatorTest, FootstepsFireOncePerCycleAtTheirPhaseAndCallTheMethod) {
    auto* listener = rig.root->AddComponent<StepListener>();
    rig.animator->AddLayer("Walk", SteppingClip());
    Run(100);  // two seconds: two cycles
    // The two event times of the 1 s cycle, then the same again one second later. At 0.02 s a
    // frame, the event at 0.25 s fires in the step that ends at 0.26 s. The lower bound below
    // leaves a little room for rounding in the summed time.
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
    rig.animator->AddLayer("Walk", SteppingClip());
    // Speed scales clip time, not scene time: 50 frames are one second of the scene but two
    // seconds of the clip, so two events in each of two cycles give four.
    rig.animator->Speed = 2;
    Run(50);  // one second at double speed: two cycles
    EXPECT_EQ(listener->steps.size(), 4u);
    rig.animator->SetEnabled(false);
    Run(50);
    EXPECT_EQ(listener->steps.size(), 4u);
}

TEST_F(AnimatorTest, EventsOfALayerFireOnlyWhileItsShareIsAtLeastTheThreshold) {
    auto* listener = rig.root->AddComponent<StepListener>();
    const int base = rig.animator->AddLayer("Still", nullptr);
    const int walk = rig.animator->AddLayer("Walk", SteppingClip());
    const int over = rig.animator->AddLayer("Over", SwingClip(10));
    struct Case {
        float walk, over;
        size_t steps;
    };
    // What counts is the share after blending, not the layer's own weight. Walk at 0.6 under Over
    // at 0.2 has 0.6 * 0.8 = 0.48 and stays silent, while 1 under 0.4 has 0.6 and fires. Exactly
    // 0.5 still fires.
    const Case cases[] = {{0, 0, 0}, {0.4f, 0, 0}, {0.5f, 0, 2}, {1, 0, 2}, {1, 1, 0}, {1, 0.4f, 2}, {0.6f, 0.2f, 0}};
    for (const Case& c : cases) {
        listener->steps.clear();
        rig.animator->SetLayerWeight(walk, c.walk);
        rig.animator->SetLayerWeight(over, c.over);
        // Each case runs one whole cycle, so the next starts at the same phase and a count of two
        // means both events.
        Run(50);  // one cycle
        EXPECT_EQ(listener->steps.size(), c.steps) << "walk " << c.walk << ", over " << c.over;
    }
    // Uses the weights of the last row, 0.6 and 0.2, so it has to change with that row. It also
    // shows that a layer without a clip still holds its share.
    EXPECT_FLOAT_EQ(rig.animator->LayerShare(base), 0.4f * 0.8f);
}

TEST_F(AnimatorTest, EventsPassTheirStringToMethodsThatTakeOneAndSkipMethodsOfOtherKinds) {
    auto clip = std::make_shared<AnimationClip>();
    clip->Length = 0.5f;
    clip->AddEvent(0.1f, "Say", "hello");
    // The string looks like a number, but it is not converted: the method taking an int is left
    // uncalled.
    clip->AddEvent(0.2f, "Count", "7");
    rig.animator->AddLayer("Talk", clip);
    auto* listener = rig.root->AddComponent<StepListener>();
    auto* second = rig.root->AddComponent<StepListener>();
    second->SetEnabled(false);                                                    // disabled components are not called
    auto* onChild = scene.Find("Character/Model")->AddComponent<StepListener>();  // nor those of other objects
    Run(50);                                                                      // two cycles
    // The clip is 0.5 s long, so the 50 frames cover two cycles and the word arrives twice, on the
    // enabled listener of the animator's own object.
    EXPECT_EQ(listener->words, (std::vector<std::string>{"hello", "hello"}));
    EXPECT_EQ(listener->counted, 0);
    EXPECT_TRUE(second->words.empty());
    EXPECT_TRUE(onChild->words.empty());
}

TEST_F(AnimatorTest, ParametersAreKeptByHashAndReadZeroUntilSet) {
    EXPECT_EQ(rig.animator->GetParameter("Lean"), 0.0f);
    rig.animator->SetParameter("Lean", 0.7f);
    // Set by name and read by id, so both ways must lead to the same value.
    EXPECT_FLOAT_EQ(rig.animator->GetParameter(Animator::ParameterId("Lean")), 0.7f);
    // The second name is put together at run time, which shows that the id depends on the text and
    // not on where the string is stored.
    EXPECT_EQ(Animator::ParameterId("Lean"), Animator::ParameterId(std::string("Le") + "an"));
    EXPECT_NE(Animator::ParameterId("Lean"), Animator::ParameterId("Grip"));
    rig.animator->SetBool("Grip", true);
    EXPECT_TRUE(rig.animator->GetBool("Grip"));
    // Bools and numbers share one store, where true is kept as 1.
    EXPECT_EQ(rig.animator->GetParameter("Grip"), 1.0f);
}

TEST_F(AnimatorTest, SteadyAnimationAllocatesNothing) {
    auto* tally = rig.root->AddComponent<StepTally>();
    rig.animator->AddLayer("Base", SwingClip(20));
    const int walk = rig.animator->AddLayer("Walk", SteppingClip());
    rig.animator->SetLayerWeight(rig.animator->AddLayer("Over", SwingClip(-35)), 0.3f);
    // The id is worked out once, and the parameter is set once before counting, so the measured
    // loop neither looks up a name nor adds a new entry.
    const int leanId = Animator::ParameterId("Lean");
    rig.animator->SetParameter(leanId, 0);
    Run(60);  // warm up: every clip has played and fired its events
    uint64_t before = AllocationCount();
    for (int i = 0; i < 120; ++i) {
        rig.animator->SetParameter(leanId, 0.1f * static_cast<float>(i % 2));
        // The weight changes on every frame to cover changing values as well. Under Over at 0.3
        // the walk's share is 0.63 or 0.7, high enough for its footsteps to go on firing.
        rig.animator->SetLayerWeight(walk, 0.9f + 0.1f * static_cast<float>(i % 2));
        scene.Frame().Run(DT);
    }
    EXPECT_EQ(AllocationCount() - before, 0u);
    // The 60 warm-up frames reach 1.2 s and pass two footsteps, so a total of four needs at least
    // two from the counted frames. Those run to 3.6 s and pass five more.
    EXPECT_GE(tally->steps, 4);  // events fired while counting
    EXPECT_GT(before, 0u);       // the counting hook is linked, so zero means zero
}

}  // namespace
}  // namespace mf::test
