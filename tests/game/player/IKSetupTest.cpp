// The limb IK: which goals hold the hands and feet on foot and mounted, the lift onto the seat, and
// the seated pose that mounting asks the animator for.
#include "game/player/IKSetup.h"

#include <gtest/gtest.h>

#include <vector>

#include "CharacterRig.h"
#include "engine/anim/Animator.h"
#include "engine/scene/SceneObject.h"
#include "game/player/Locomotion.h"
#include "tests/support/FieldOf.h"

namespace mf {
namespace {

using test::STEP_DT;

// The character rig with a small bone chain, IK goals on the saw (index 0) and on the vehicle
// (index 1); the foot goals exist only on the vehicle.
class IKRig : public test::CharacterRig {
public:
    // The quarter turn makes the character face +x. Without it, its own forward and the world's z
    // axis would coincide, and an offset applied in the wrong space would go unnoticed.
    IKRig() {
        body->GetTransform().SetRotation(Quat::AxisAngle(Vec3::Up(), 90));
        hips = scene.CreateObject("Hips", body);
        hips->GetTransform().SetLocalPosition({0, 1, 0});
        ik = body->AddComponent<IKSetup>();
        // Creates a goal at a position local to its parent, so it moves and turns with the saw or
        // vehicle it hangs on.
        auto goal = [&](const char* name, SceneObject* parent, Vec3 at) {
            SceneObject* g = scene.CreateObject(name, parent);
            g->GetTransform().SetLocalPosition(at);
            return Ref<SceneObject>(g);
        };
        Field("_rightHandGoals") = {goal("SawHandle.R", footCutter, {0.3f, 0.8f, 0.4f}),
                                    goal("Wheel.R", vehicle, {0.2f, 1.3f, 0.6f})};
        Field("_leftHandGoals") = {goal("SawHandle.L", footCutter, {-0.3f, 0.8f, 0.4f}),
                                   goal("Wheel.L", vehicle, {-0.2f, 1.3f, 0.6f})};
        // The null entry keeps the pedal at index 1, so one index picks the same state in all four
        // lists.
        Field("_rightFootGoals") = {nullptr, goal("Pedal.R", vehicle, {0.25f, 0.3f, 0.9f})};
        Field("_leftFootGoals") = {nullptr, goal("Pedal.L", vehicle, {-0.25f, 0.3f, 0.9f})};
    }
    std::vector<Ref<SceneObject>>& Field(const char* name) {
        return test::FieldOf<std::vector<Ref<SceneObject>>>(*ik, name);
    }
    // The entry must not be null: index 0 of the foot lists has no object to ask for a position.
    Vec3 GoalPosition(const char* list, int index) {
        return Field(list)[static_cast<size_t>(index)]->GetTransform().Position();
    }

    SceneObject* hips = nullptr;
    IKSetup* ik = nullptr;
};

// Checks weight and position for each limb in both states. On foot, the right foot gives held =
// false, so its weight must be 0 and no position is read. Mounted, held is true and the goal at
// index 1, Pedal.R, is compared.
TEST(IKSetup, EachStateHoldsItsOwnGoals) {
    struct Limb {
        const char* goals;
        LimbGoal goal;
        bool onFoot;  // has a goal on foot
    };
    const Limb limbs[] = {{"_rightHandGoals", LimbGoal::RightHand, true},
                          {"_leftHandGoals", LimbGoal::LeftHand, true},
                          {"_rightFootGoals", LimbGoal::RightFoot, false},
                          {"_leftFootGoals", LimbGoal::LeftFoot, false}};
    for (const bool mounted : {false, true}) {
        // A new rig for each state, so no weight or goal is left over from the previous round.
        IKRig rig;
        rig.Start();
        if (mounted) rig.character->OnMountGrassCutter(true);
        rig.scene.Frame().Run(STEP_DT);
        for (const Limb& l : limbs) {
            const bool held = mounted || l.onFoot;
            EXPECT_EQ(rig.animator->LimbGoalWeight(l.goal), held ? 1.0f : 0.0f) << l.goals << " mounted " << mounted;
            if (held) {
                EXPECT_LT(Distance(rig.animator->LimbGoalPosition(l.goal), rig.GoalPosition(l.goals, mounted ? 1 : 0)),
                          1e-5f)
                    << l.goals << " mounted " << mounted;
            }
        }
    }
}

// Sets IsMount directly and calls OnIK by hand with no frame in between, so the lift and the foot
// weights must both come from that single call. Mounted, the body goes from (1, 1, 1) to (1.2,
// 1.7, 1): 0.2 forward along x and 0.7 up. On foot it must stay where the animation put it.
TEST(IKSetup, MountingLiftsTheBodyOntoTheSeatInTheSamePass) {
    for (const bool mounted : {false, true}) {
        IKRig rig;
        rig.Start();
        rig.character->IsMount = mounted;
        const Vec3 animated{1, 1, 1};
        rig.animator->SetBodyPosition(animated);
        rig.ik->OnIK(0);
        // The character faces +x, so forward is along x.
        const Vec3 expected = mounted ? animated + Vec3{0.2f, 0.7f, 0} : animated;
        EXPECT_LT(Distance(rig.animator->BodyPosition(), expected), 1e-5f) << "mounted " << mounted;
        EXPECT_EQ(rig.animator->LimbGoalWeight(LimbGoal::RightFoot), mounted ? 1.0f : 0.0f);
    }
}

// Goes through a full mount and dismount on one rig, so it also shows that the seated state is
// undone. Each change gets a single frame, so the parameter has to switch between exactly 0 and 1
// without blending.
TEST(IKSetup, TheRiderSitsWhileMounted) {
    IKRig rig;
    rig.Start();
    EXPECT_EQ(rig.animator->GetParameter(Locomotion::SEATED_PARAMETER), 0);
    rig.character->OnMountGrassCutter(true);
    rig.scene.Frame().Run(STEP_DT);
    EXPECT_EQ(rig.animator->GetParameter(Locomotion::SEATED_PARAMETER), 1);
    // Saved before dismounting, because the hips have moved by the time the two heights are
    // compared.
    const float mountedHips = rig.hips->GetTransform().Position().y;
    rig.character->OnMountGrassCutter(false);
    rig.scene.Frame().Run(STEP_DT);
    EXPECT_EQ(rig.animator->GetParameter(Locomotion::SEATED_PARAMETER), 0);
    EXPECT_GT(mountedHips - rig.hips->GetTransform().Position().y, 0.5f) << "off the seat, down to the ground";
}

}  // namespace
}  // namespace mf
