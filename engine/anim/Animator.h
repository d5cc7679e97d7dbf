// The animation controller of a character. It holds float parameters by hashed name for the game's
// code to read and write, plays named clip layers on a rig of scene objects below its own object,
// fires the clips' events and runs the IK pass.
//
// Each frame, in the scene's animation phase (after routines, before late updates):
// 1. Layers: every layer's clip plays on its own clock at `Speed` times game time. The first layer
//    gives the pose (blended from the rest pose while its weight is below 1); each later one blends
//    its clip over the pose so far by its weight (0 leaves it, 1 covers it), in the order the layers
//    were added. Weights are set by the game's code; a layer starts at 1.
// 2. The pose is written to the bones as offsets from their rest pose (the pose they had when the
//    rig was first bound).
// 3. IK pass (when `IkPass` is set): the body position starts at the animated hips and every limb
//    goal at its weight 0 and animated position; every enabled component of the animator's object
//    that overrides OnIK gets OnIK(0) and may set them; then the hips move to the body position and
//    each limb with a weight above 0 is solved with two-bone IK towards its goal (blended from the
//    animated position by the weight). Goals therefore last one pass: set them in every OnIK.
// 4. Events: every layer whose share of the pose (its weight, less what the layers after it cover)
//    is at least `EventMinWeight` fires the events its clip passed this frame, once per pass of the
//    event's time, calling the named method on every enabled component of the animator's object
//    that describes it (no argument, or a string that gets the event's stringParameter).
//
// Missing bones are simply not posed, and a layer without a clip holds the rest pose; without hips
// the body position is the object's position and moving it has no effect. Binding the rig (the
// first frame), and adding a layer after it, warns about events no component of the object takes.
// Nothing here allocates or logs per frame once the parameters and layers exist.
#pragma once

#include <array>
#include <memory>
#include <string>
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
    // Designer data.
    RigBones Rig;
    float Speed = 1;  // playback rate of every clip
    float EventMinWeight = 0.5f;
    bool IkPass = true;

    // A stable hash of a parameter name, so per-frame code need not pass strings.
    static int ParameterId(std::string_view name);

    void SetParameter(int id, float value);
    void SetParameter(std::string_view name, float value) { SetParameter(ParameterId(name), value); }
    float GetParameter(int id) const;
    float GetParameter(std::string_view name) const { return GetParameter(ParameterId(name)); }
    // Bools live among the floats as 0 and 1, so a bool parameter may be set either way.
    void SetBool(int id, bool value) { SetParameter(id, value ? 1.0f : 0.0f); }
    void SetBool(std::string_view name, bool value) { SetBool(ParameterId(name), value); }
    bool GetBool(int id) const { return GetParameter(id) != 0.0f; }
    bool GetBool(std::string_view name) const { return GetBool(ParameterId(name)); }

    // Clip layers, by index in the order they were added. A name names one layer.
    int AddLayer(std::string name, std::shared_ptr<AnimationClip> clip);
    int LayerCount() const { return static_cast<int>(_layers.size()); }
    // The layer of that name, or -1.
    int FindLayer(std::string_view name) const;
    const std::string& LayerName(int layer) const;
    const std::shared_ptr<AnimationClip>& LayerClip(int layer) const;
    void SetLayerClip(int layer, std::shared_ptr<AnimationClip> clip);
    float LayerWeight(int layer) const;
    void SetLayerWeight(int layer, float weight);  // clamped to 0..1
    // The layer's share of this frame's pose: its weight times what the layers after it leave.
    float LayerShare(int layer) const;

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
    struct Layer {
        std::string Name;
        std::shared_ptr<AnimationClip> Clip;
        float Weight = 1;
        float Time = 0;     // wrapped
        float From = 0;     // where this frame's step started
        float Advance = 0;  // how far it went
        float Share = 0;
    };

    void Advance(float frameTime);
    void ApplyPose();
    void SampleLayer(const Layer& layer, Pose& into) const;
    void RunIKPass();
    void SolveLimb(LimbGoal goal);
    void FireEvents();
    void SendEvent(const AnimationEvent& event);
    void WarnAboutUnreceivedEvents(const AnimationClip& clip) const;

    std::vector<Parameter> _parameters;
    std::vector<Layer> _layers;
    bool _bound = false;
    std::array<Ref<SceneObject>, BODY_BONE_COUNT> _bones;
    std::array<BonePose, BODY_BONE_COUNT> _rest;
    Pose _pose;
    Pose _scratch;
    std::array<Goal, LIMB_GOAL_COUNT> _goals;
    Vec3 _bodyPosition;
    Argument _eventArgument;
};

}  // namespace mf
