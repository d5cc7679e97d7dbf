/*
 * Registers three animator layers at start and sets their clips and weights every update. The
 * animator's own parameters are the only input, so whatever writes speed and seating must run
 * earlier in the frame to be seen in it. Without an animator both steps do nothing.
 */
#include "game/player/Locomotion.h"

#include "engine/anim/Animator.h"
#include "engine/scene/SceneObject.h"
#include "game/core/FrameStage.h"
#include "game/player/LocomotionClips.h"

namespace mf {

namespace {

// Every character starts with the same clips; scene data may point its own at files.
template <std::shared_ptr<AnimationClip> (*Make)()>
const std::shared_ptr<AnimationClip>& BuiltIn() {
    // One static exists per Make function, built on first use. Its clip is shared by the
    // characters that keep the default, so editing it in place changes them all.
    static const std::shared_ptr<AnimationClip> clip = Make();
    return clip;
}
// Walk takes a defaulted argument, so its address does not fit the template's parameterless
// function type; this wrapper does.
std::shared_ptr<AnimationClip> DefaultWalk() { return LocomotionClips::Walk(); }

// Compares pointers, so an unchanged clip is not set again each frame.
void KeepClip(Animator& animator, int layer, const std::shared_ptr<AnimationClip>& clip) {
    if (animator.LayerClip(layer) != clip) animator.SetLayerClip(layer, clip);
}

}  // namespace

Locomotion::Locomotion()
    : IdleClip(BuiltIn<&LocomotionClips::Idle>()),
      WalkClip(BuiltIn<&DefaultWalk>()),
      SeatedClip(BuiltIn<&LocomotionClips::Seated>()),
      _speedId(Animator::ParameterId(SPEED_PARAMETER)),
      _seatedId(Animator::ParameterId(SEATED_PARAMETER)) {}

std::string Locomotion::MissingSceneData() const {
    return GetObject().FindComponent<Animator>() ? std::string() : "no Animator on the object";
}

// A layer already present under the name is reused with its old clip; the next update swaps in the
// right one.
int Locomotion::LayerOf(Animator& animator, const char* name, const std::shared_ptr<AnimationClip>& clip) const {
    const int layer = animator.FindLayer(name);
    return layer >= 0 ? layer : animator.AddLayer(name, clip);
}

void Locomotion::OnStart() {
    Animator* animator = GetObject().FindComponent<Animator>();
    _animator = animator;
    if (!animator) return;
    // in blend order: the walk over the idle, the seat over both
    _idle = LayerOf(*animator, IDLE_LAYER, IdleClip);
    _walk = LayerOf(*animator, WALK_LAYER, WalkClip);
    _seated = LayerOf(*animator, SEATED_LAYER, SeatedClip);
}

void Locomotion::OnUpdate() {
    Animator* animator = _animator.Get();
    if (!animator) return;
    const float speed = animator->GetParameter(_speedId);
    // Speed 0.5 with WalkSpeed 2 gives 0.25. A WalkSpeed of zero would divide by zero, so then any
    // positive speed plays the full walk.
    _walkWeight = WalkSpeed > 0 ? Clamp01(speed / WalkSpeed) : (speed > 0 ? 1.0f : 0.0f);
    _seatedWeight = Clamp01(animator->GetParameter(_seatedId));
    KeepClip(*animator, _idle, IdleClip);
    KeepClip(*animator, _walk, WalkClip);
    KeepClip(*animator, _seated, SeatedClip);
    animator->SetLayerWeight(_idle, 1);
    animator->SetLayerWeight(_walk, _walkWeight);
    animator->SetLayerWeight(_seated, _seatedWeight);
}

MF_REFLECT(Locomotion) {
    t.Stage(FrameStage::Presentation);
    MF_FIELD(IdleClip);
    MF_FIELD(WalkClip);
    MF_FIELD(SeatedClip);
    MF_FIELD(WalkSpeed);
}

}  // namespace mf
