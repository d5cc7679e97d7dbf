#include "engine/anim/Animator.h"

#include "engine/anim/AnimationSystem.h"
#include "engine/anim/ProceduralClips.h"
#include "engine/anim/TwoBoneIK.h"
#include "engine/core/Log.h"
#include "engine/scene/SceneObject.h"

namespace mf {

namespace {

struct Limb {
    BodyBone Upper, Lower, End;
    Vec3 StraightBendAxis;  // knees fold backwards, elbows forwards
};

// In LimbGoal order.
constexpr std::array<Limb, LIMB_GOAL_COUNT> LIMBS{{
    {BodyBone::LeftUpperLeg, BodyBone::LeftLowerLeg, BodyBone::LeftFoot, Vec3::Right()},
    {BodyBone::RightUpperLeg, BodyBone::RightLowerLeg, BodyBone::RightFoot, Vec3::Right()},
    {BodyBone::LeftUpperArm, BodyBone::LeftLowerArm, BodyBone::LeftHand, Vec3::Left()},
    {BodyBone::RightUpperArm, BodyBone::RightLowerArm, BodyBone::RightHand, Vec3::Left()},
}};

// Every animator starts with the same built-in clips; scene data may point its own at files.
template <std::shared_ptr<AnimationClip> (*Make)()>
const std::shared_ptr<AnimationClip>& BuiltIn() {
    static const std::shared_ptr<AnimationClip> clip = Make();
    return clip;
}
std::shared_ptr<AnimationClip> DefaultWalk() { return ProceduralClips::Walk(); }

SceneObject* FindBelow(const SceneObject& root, std::string_view name) {
    for (int i = 0; i < root.ChildCount(); ++i) {
        SceneObject* child = root.Child(i);
        if (child->Name() == name) return child;
        if (SceneObject* found = FindBelow(*child, name)) return found;
    }
    return nullptr;
}

}  // namespace

Animator::Animator()
    : IdleClip(BuiltIn<&ProceduralClips::Idle>()),
      WalkClip(BuiltIn<&DefaultWalk>()),
      SeatedClip(BuiltIn<&ProceduralClips::Seated>()),
      _speedId(ParameterId(SPEED_PARAMETER)),
      _seatedId(ParameterId(SEATED_PARAMETER)) {}

int Animator::ParameterId(std::string_view name) {
    // FNV-1a: stable across runs and platforms
    uint32_t h = 2166136261u;
    for (char c : name) {
        h ^= static_cast<uint8_t>(c);
        h *= 16777619u;
    }
    return static_cast<int>(h);
}

void Animator::SetParameter(int id, float value) {
    for (Parameter& p : _parameters)
        if (p.Id == id) {
            p.Value = value;
            return;
        }
    _parameters.push_back({id, value});
}

float Animator::GetParameter(int id) const {
    for (const Parameter& p : _parameters)
        if (p.Id == id) return p.Value;
    return 0.0f;
}

void Animator::SetLimbGoal(LimbGoal goal, Vec3 position) { _goals[static_cast<int>(goal)].Position = position; }

void Animator::SetLimbGoalWeight(LimbGoal goal, float weight) {
    _goals[static_cast<int>(goal)].Weight = Clamp01(weight);
}

void Animator::OnEnable() { GetScene().Systems().Get<AnimationSystem>().Add(*this); }

void Animator::OnDisable() {
    if (auto* system = GetScene().Systems().Find<AnimationSystem>()) system->Remove(*this);
}

void Animator::Rebind() {
    const SceneObject& root = GetObject();
    for (int role = 0; role < BODY_BONE_COUNT; ++role) {
        const std::string& name = Rig.NameOf(static_cast<BodyBone>(role));
        SceneObject* bone = name.empty() ? nullptr : FindBelow(root, name);
        _bones[role] = bone;
        if (bone) _rest[role] = {bone->GetTransform().LocalRotation(), bone->GetTransform().LocalPosition()};
    }
    SceneObject* hips = GetBone(BodyBone::Hips);
    _bodyPosition = (hips ? hips : &GetObject())->GetTransform().Position();
    _bound = true;
    // a wiring mistake is reported once here, never while events fire
    WarnAboutUnreceivedEvents();
}

AnimationClip* Animator::ClipIn(int slot) const {
    switch (slot) {
        case IDLE: return IdleClip.get();
        case WALK: return WalkClip.get();
        default: return SeatedClip.get();
    }
}

void Animator::Evaluate(float frameTime) {
    if (!_bound) Rebind();
    Advance(frameTime);
    ApplyPose();
    RunIKPass();
    FireEvents();
}

void Animator::Advance(float frameTime) {
    float s = GetParameter(_speedId);
    _walkWeight = WalkSpeed > 0 ? Clamp01(s / WalkSpeed) : (s > 0 ? 1.0f : 0.0f);
    _seatedWeight = Clamp01(GetParameter(_seatedId));
    const float weights[SLOT_COUNT] = {(1 - _seatedWeight) * (1 - _walkWeight), (1 - _seatedWeight) * _walkWeight,
                                       _seatedWeight};
    for (int slot = 0; slot < SLOT_COUNT; ++slot) {
        ClipPlayback& p = _playback[slot];
        const AnimationClip* clip = ClipIn(slot);
        p.From = p.Time;
        p.Advance = frameTime * Speed;
        p.Time = clip ? clip->Wrap(p.Time + p.Advance) : 0.0f;
        p.Weight = weights[slot];
    }
}

void Animator::ApplyPose() {
    bool anyBone = false;
    for (const Ref<SceneObject>& b : _bones) anyBone = anyBone || b;
    if (!anyBone) return;

    auto sample = [this](int slot, Pose& into) {
        if (const AnimationClip* clip = ClipIn(slot))
            clip->Sample(_playback[slot].Time, into);
        else
            into = RestPose();
    };
    sample(IDLE, _pose);
    if (_walkWeight > 0) {
        sample(WALK, _scratch);
        BlendPoses(_pose, _scratch, _walkWeight, _pose);
    }
    if (_seatedWeight > 0) {
        sample(SEATED, _scratch);
        BlendPoses(_pose, _scratch, _seatedWeight, _pose);
    }
    for (int role = 0; role < BODY_BONE_COUNT; ++role)
        if (SceneObject* bone = _bones[role].Get())
            bone->GetTransform().SetLocalPositionAndRotation(_rest[role].Position + _pose[role].Position,
                                                             _rest[role].Rotation * _pose[role].Rotation);
}

void Animator::RunIKPass() {
    SceneObject* hips = GetBone(BodyBone::Hips);
    _bodyPosition = (hips ? hips : &GetObject())->GetTransform().Position();
    if (!IkPass) return;
    const Vec3 animatedBody = _bodyPosition;
    for (int g = 0; g < LIMB_GOAL_COUNT; ++g) {
        SceneObject* end = GetBone(LIMBS[g].End);
        _goals[g] = {(end ? end : &GetObject())->GetTransform().Position(), 0.0f};
    }

    SceneObject& self = GetObject();
    for (int i = 0; i < self.ComponentCount(); ++i) {
        Component* c = self.ComponentAt(i);
        if (c != this && (c->Type().Hooks & HOOK_IK) && c->Enabled()) c->OnIK(0);
    }

    if (hips && !(_bodyPosition == animatedBody)) hips->GetTransform().SetPosition(_bodyPosition);
    for (int g = 0; g < LIMB_GOAL_COUNT; ++g) SolveLimb(static_cast<LimbGoal>(g));
}

void Animator::SolveLimb(LimbGoal goal) {
    const Goal& g = _goals[static_cast<int>(goal)];
    if (g.Weight <= 0) return;
    const Limb& limb = LIMBS[static_cast<int>(goal)];
    SceneObject* upper = GetBone(limb.Upper);
    SceneObject* lower = GetBone(limb.Lower);
    SceneObject* end = GetBone(limb.End);
    if (!upper || !lower || !end) return;
    Vec3 target = Lerp(end->GetTransform().Position(), g.Position, g.Weight);
    SolveTwoBoneIK(upper->GetTransform(), lower->GetTransform(), end->GetTransform(), target, limb.StraightBendAxis);
}

void Animator::FireEvents() {
    for (int slot = 0; slot < SLOT_COUNT; ++slot) {
        const ClipPlayback& p = _playback[slot];
        if (p.Weight < EventMinWeight || p.Weight <= 0) continue;
        // a receiver may swap the clip out; keep this one alive until its events are through
        std::shared_ptr<AnimationClip> clip = slot == IDLE ? IdleClip : (slot == WALK ? WalkClip : SeatedClip);
        if (!clip) continue;
        for (const AnimationEvent& e : clip->Events)
            for (int n = clip->Crossings(e.Time, p.From, p.Advance); n > 0; --n) SendEvent(e);
    }
}

void Animator::WarnAboutUnreceivedEvents() const {
    const SceneObject& self = GetObject();
    for (int slot = 0; slot < SLOT_COUNT; ++slot) {
        const AnimationClip* clip = ClipIn(slot);
        if (!clip) continue;
        for (size_t i = 0; i < clip->Events.size(); ++i) {
            const std::string& name = clip->Events[i].FunctionName;
            bool named = false;
            for (size_t k = 0; k < i && !named; ++k) named = clip->Events[k].FunctionName == name;
            bool received = false;
            for (int c = 0; c < self.ComponentCount() && !received; ++c)
                received = self.ComponentAt(c)->Type().FindMethod(name) != nullptr;
            if (!named && !received)
                Log().warn("Animator on '{}': no component takes the animation event '{}'", self.Name(), name);
        }
    }
}

void Animator::SendEvent(const AnimationEvent& event) {
    SceneObject& self = GetObject();
    for (int i = 0; i < self.ComponentCount(); ++i) {
        Component* c = self.ComponentAt(i);
        if (!c->Enabled()) continue;
        const MethodInfo* m = c->Type().FindMethod(event.FunctionName);
        if (!m) continue;
        if (m->Parameter == Argument::Kind::String) {
            _eventArgument.Type = Argument::Kind::String;
            _eventArgument.StringValue = event.StringParameter;
        } else if (m->Parameter != Argument::Kind::None) {
            continue;
        }
        m->Call(c, _eventArgument);
    }
}

MF_REFLECT(Animator) {
    MF_FIELD(Rig);
    MF_FIELD(IdleClip);
    MF_FIELD(WalkClip);
    MF_FIELD(SeatedClip);
    MF_FIELD(WalkSpeed);
    MF_FIELD(Speed);
    MF_FIELD(EventMinWeight);
    MF_FIELD(IkPass);
    MF_METHOD(Rebind);
}

}  // namespace mf
