// The animation controller of a character. It holds float parameters by hashed name, poses a rig of
// scene objects below its own object from clips, fires the clips' events and runs the IK pass.
//
// Each frame, in the scene's animation phase (after routines, before late updates):
// 1. Locomotion: idle and walk blend by the "Speed" parameter (idle at 0, walk from `WalkSpeed` on),
//    and that blend gives way to the seated clip as "Seated" goes from 0 to 1. Every clip plays on
//    its own clock at `speed` times game time.
// 2. The pose is written to the bones as offsets from their rest pose (the pose they had when the
//    rig was first bound).
// 3. IK pass (when `IkPass` is set): the body position starts at the animated hips and every limb
//    goal at its weight 0 and animated position; every enabled component of the animator's object
//    that overrides OnIK gets OnIK(0) and may set them; then the hips move to the body position and
//    each limb with a weight above 0 is solved with two-bone IK towards its goal (blended from the
//    animated position by the weight). Goals therefore last one pass: set them in every OnIK.
// 4. Events: every clip whose blend weight is at least `EventMinWeight` fires the events it passed
//    this frame, once per pass of the event's time, calling the named method on every enabled
//    component of the animator's object that describes it (no argument, or a string that gets the
//    event's stringParameter).
//
// Missing bones are simply not posed; without hips the body position is the object's position and
// moving it has no effect. Binding the rig (the first frame) warns about events no component of the
// object takes. Nothing here allocates or logs per frame once the parameters exist.
#pragma once

#include <array>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/anim/AnimationClip.h"
#include "engine/anim/BodyBone.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace mf {

class SceneObject;

enum class LimbGoal : int { LeftFoot, RightFoot, LeftHand, RightHand };
constexpr int LIMB_GOAL_COUNT = 4;

class Animator : public Component {
    MF_TYPE(Animator)
public:
    static constexpr const char* SPEED_PARAMETER = "Speed";
    static constexpr const char* SEATED_PARAMETER = "Seated";

    // Designer data.
    RigBones Rig;
    std::shared_ptr<AnimationClip> IdleClip;  // the built-in clips unless scene data says otherwise
    std::shared_ptr<AnimationClip> WalkClip;
    std::shared_ptr<AnimationClip> SeatedClip;
    float WalkSpeed = 1;  // the "Speed" at which the walk plays at full weight
    float Speed = 1;      // playback rate of every clip
    float EventMinWeight = 0.5f;
    bool IkPass = true;

    Animator();

    // A stable hash of a parameter name, so per-frame code need not pass strings.
    static int ParameterId(std::string_view name);

    void SetParameter(int id, float value);
    void SetParameter(std::string_view name, float value) { SetParameter(ParameterId(name), value); }
    float GetParameter(int id) const;
    float GetParameter(std::string_view name) const { return GetParameter(ParameterId(name)); }
    // Bools live among the floats as 0 and 1, so "Seated" may be set either way.
    void SetBool(int id, bool value) { SetParameter(id, value ? 1.0f : 0.0f); }
    void SetBool(std::string_view name, bool value) { SetBool(ParameterId(name), value); }
    bool GetBool(int id) const { return GetParameter(id) != 0.0f; }
    bool GetBool(std::string_view name) const { return GetBool(ParameterId(name)); }

    // IK settings, meant to be set from OnIK; they apply in the pass that follows it.
    void SetLimbGoal(LimbGoal goal, Vec3 position);
    void SetLimbGoalWeight(LimbGoal goal, float weight);
    Vec3 LimbGoalPosition(LimbGoal goal) const { return _goals[static_cast<int>(goal)].Position; }
    float LimbGoalWeight(LimbGoal goal) const { return _goals[static_cast<int>(goal)].Weight; }
    // The hips' world position: the animated one inside the pass until set, the final one after it.
    Vec3 BodyPosition() const { return _bodyPosition; }
    void SetBodyPosition(Vec3 position) { _bodyPosition = position; }

    // The scene object playing a role, or nullptr.
    SceneObject* GetBone(BodyBone bone) const { return _bones[static_cast<int>(bone)].Get(); }
    // Finds the bones again and takes their current placement as the rest pose (the first frame
    // does this by itself).
    void Rebind();
    // Current blend weights.
    float WalkWeight() const { return _walkWeight; }
    float SeatedWeight() const { return _seatedWeight; }

    // One animation step of `FrameTime` seconds; the animation system calls it every frame.
    void Evaluate(float frameTime);

    void OnEnable() override;
    void OnDisable() override;

private:
    struct Parameter {
        int Id;
        float Value;
    };
    struct Goal {
        Vec3 Position;
        float Weight = 0;
    };
    struct ClipPlayback {
        float Time = 0;     // wrapped
        float From = 0;     // where this frame's step started
        float Advance = 0;  // how far it went
        float Weight = 0;
    };
    enum Slot { IDLE, WALK, SEATED, SLOT_COUNT };

    AnimationClip* ClipIn(int slot) const;
    void Advance(float frameTime);
    void ApplyPose();
    void RunIKPass();
    void SolveLimb(LimbGoal goal);
    void FireEvents();
    void SendEvent(const AnimationEvent& event);
    void WarnAboutUnreceivedEvents() const;

    std::vector<Parameter> _parameters;
    int _speedId;
    int _seatedId;
    bool _bound = false;
    std::array<Ref<SceneObject>, BODY_BONE_COUNT> _bones;
    std::array<BonePose, BODY_BONE_COUNT> _rest;
    std::array<ClipPlayback, SLOT_COUNT> _playback;
    Pose _pose;
    Pose _scratch;
    float _walkWeight = 0;
    float _seatedWeight = 0;
    std::array<Goal, LIMB_GOAL_COUNT> _goals;
    Vec3 _bodyPosition;
    Argument _eventArgument;
};

}  // namespace mf
