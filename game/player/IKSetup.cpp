/*
 * OnStart finds the animator and the character on the same object. OnIK then reads the mount flag,
 * shifts the body when riding, and gives the animator a full-weight position goal for each limb
 * that has one.
 */
#include "game/player/IKSetup.h"

#include "engine/anim/Animator.h"
#include "engine/scene/SceneObject.h"
#include "game/player/CharacterControll.h"

namespace mf {

void IKSetup::OnStart() {
    _animator = GetObject().FindComponent<Animator>();
    _character = GetObject().FindComponent<CharacterControll>();
}

void IKSetup::OnIK(int /*layer*/) {
    Animator* animator = _animator.Get();
    const CharacterControll* character = _character.Get();
    if (!animator || !character) return;

    const bool mounted = character->IsMount;
    // A list too short for k counts as having no goal, so a limb can be pinned on foot and left
    // free on the vehicle.
    const size_t k = mounted ? 1 : 0;
    if (mounted) {
        const Vec3 forward = animator->GetTransform().Forward();
        // The forward part follows the animator's heading, so the offset turns with the rider.
        animator->SetBodyPosition(animator->BodyPosition() + Vec3::Up() * MOUNT_LIFT + forward * MOUNT_FORWARD);
    }

    const struct {
        const std::vector<Ref<SceneObject>>& goals;
        LimbGoal limb;
    } limbs[] = {{_rightHandGoals, LimbGoal::RightHand},
                 {_leftHandGoals, LimbGoal::LeftHand},
                 {_rightFootGoals, LimbGoal::RightFoot},
                 {_leftFootGoals, LimbGoal::LeftFoot}};
    for (const auto& limb : limbs) {
        const SceneObject* goal = k < limb.goals.size() ? limb.goals[k].Get() : nullptr;
        if (!goal) continue;
        animator->SetLimbGoalWeight(limb.limb, 1);
        animator->SetLimbGoal(limb.limb, goal->GetTransform().Position());
    }
}

MF_REFLECT(IKSetup) {
    MF_FIELD(_rightHandGoals);
    MF_FIELD(_leftHandGoals);
    MF_FIELD(_rightFootGoals);
    MF_FIELD(_leftFootGoals);
}

}  // namespace mf
