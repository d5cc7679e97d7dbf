// Pins the character's hands and feet to goal objects: one set for walking with the saw (index 0),
// one for riding the vehicle (index 1). While riding it also lifts the body onto the seat. It runs
// inside the animator's IK pass, so the walk or seated clip plays underneath and only the limbs with
// a goal are pulled; an empty goal leaves that limb to the clip.
#pragma once

#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace mf {

class Animator;
class CharacterControll;
class SceneObject;

class IKSetup : public Component {
    MF_TYPE(IKSetup)
public:
    // Where the seat sits relative to a standing character's hips.
    static constexpr float MOUNT_LIFT = 0.7f;
    static constexpr float MOUNT_FORWARD = 0.2f;

    void OnStart() override;
    void OnIK(int layer) override;

private:
    std::vector<Ref<SceneObject>> _rightHandGoals;
    std::vector<Ref<SceneObject>> _leftHandGoals;
    std::vector<Ref<SceneObject>> _rightFootGoals;
    std::vector<Ref<SceneObject>> _leftFootGoals;
    Ref<Animator> _animator;
    Ref<CharacterControll> _character;
};

}  // namespace mf
