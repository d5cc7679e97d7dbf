#include "engine/anim/Animator.h"

#include "engine/anim/AnimationSystem.h"
#include "engine/anim/ProceduralClips.h"
#include "engine/anim/TwoBoneIK.h"
#include "engine/core/Log.h"
#include "engine/scene/SceneObject.h"

namespace mf {

namespace {

struct Limb {
    BodyBone upper, lower, end;
    Vec3 straightBendAxis;  // knees fold backwards, elbows forwards
};

// In AvatarIKGoal order.
constexpr std::array<Limb, AVATAR_IK_GOAL_COUNT> LIMBS{{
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
    : idleClip(BuiltIn<&ProceduralClips::Idle>()),
      walkClip(BuiltIn<&DefaultWalk>()),
      seatedClip(BuiltIn<&ProceduralClips::Seated>()),
      _speedId(StringToHash(SPEED_PARAMETER)),
      _seatedId(StringToHash(SEATED_PARAMETER)) {}

int Animator::StringToHash(std::string_view name) {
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
        if (p.id == id) {
            p.value = value;
            return;
        }
    _parameters.push_back({id, value});
}

float Animator::GetParameter(int id) const {
    for (const Parameter& p : _parameters)
        if (p.id == id) return p.value;
    return 0.0f;
}

void Animator::SetIKPosition(AvatarIKGoal goal, Vec3 position) { _goals[static_cast<int>(goal)].position = position; }

void Animator::SetIKPositionWeight(AvatarIKGoal goal, float weight) {
    _goals[static_cast<int>(goal)].weight = Clamp01(weight);
}

void Animator::OnEnable() { AnimationSystem::Of(GetScene()).Add(*this); }

void Animator::OnDisable() {
    if (auto* system = GetScene().GetSystem<AnimationSystem>()) system->Remove(*this);
}

void Animator::Rebind() {
    const SceneObject& root = GetObject();
    for (int role = 0; role < BODY_BONE_COUNT; ++role) {
        const std::string& name = rig.NameOf(static_cast<BodyBone>(role));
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
        case IDLE: return idleClip.get();
        case WALK: return walkClip.get();
        default: return seatedClip.get();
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
    _walkWeight = walkSpeed > 0 ? Clamp01(s / walkSpeed) : (s > 0 ? 1.0f : 0.0f);
    _seatedWeight = Clamp01(GetParameter(_seatedId));
    const float weights[SLOT_COUNT] = {(1 - _seatedWeight) * (1 - _walkWeight), (1 - _seatedWeight) * _walkWeight,
                                       _seatedWeight};
    for (int slot = 0; slot < SLOT_COUNT; ++slot) {
        ClipPlayback& p = _playback[slot];
        const AnimationClip* clip = ClipIn(slot);
        p.from = p.time;
        p.advance = frameTime * speed;
        p.time = clip ? clip->Wrap(p.time + p.advance) : 0.0f;
        p.weight = weights[slot];
    }
}

void Animator::ApplyPose() {
    bool anyBone = false;
    for (const Ref<SceneObject>& b : _bones) anyBone = anyBone || b;
    if (!anyBone) return;

    auto sample = [this](int slot, Pose& into) {
        if (const AnimationClip* clip = ClipIn(slot))
            clip->Sample(_playback[slot].time, into);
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
            bone->GetTransform().SetLocalPositionAndRotation(_rest[role].position + _pose[role].position,
                                                             _rest[role].rotation * _pose[role].rotation);
}

void Animator::RunIKPass() {
    SceneObject* hips = GetBone(BodyBone::Hips);
    _bodyPosition = (hips ? hips : &GetObject())->GetTransform().Position();
    if (!ikPass) return;
    const Vec3 animatedBody = _bodyPosition;
    for (int g = 0; g < AVATAR_IK_GOAL_COUNT; ++g) {
        SceneObject* end = GetBone(LIMBS[g].end);
        _goals[g] = {(end ? end : &GetObject())->GetTransform().Position(), 0.0f};
    }

    SceneObject& self = GetObject();
    for (int i = 0; i < self.ComponentCount(); ++i) {
        Component* c = self.ComponentAt(i);
        if (c != this && (c->Type().hooks & HOOK_IK) && c->Enabled()) c->OnIK(0);
    }

    if (hips && !(_bodyPosition == animatedBody)) hips->GetTransform().SetPosition(_bodyPosition);
    for (int g = 0; g < AVATAR_IK_GOAL_COUNT; ++g) SolveLimb(static_cast<AvatarIKGoal>(g));
}

void Animator::SolveLimb(AvatarIKGoal goal) {
    const Goal& g = _goals[static_cast<int>(goal)];
    if (g.weight <= 0) return;
    const Limb& limb = LIMBS[static_cast<int>(goal)];
    SceneObject* upper = GetBone(limb.upper);
    SceneObject* lower = GetBone(limb.lower);
    SceneObject* end = GetBone(limb.end);
    if (!upper || !lower || !end) return;
    Vec3 target = Lerp(end->GetTransform().Position(), g.position, g.weight);
    SolveTwoBoneIK(upper->GetTransform(), lower->GetTransform(), end->GetTransform(), target, limb.straightBendAxis);
}

void Animator::FireEvents() {
    for (int slot = 0; slot < SLOT_COUNT; ++slot) {
        const ClipPlayback& p = _playback[slot];
        if (p.weight < eventMinWeight || p.weight <= 0) continue;
        // a receiver may swap the clip out; keep this one alive until its events are through
        std::shared_ptr<AnimationClip> clip = slot == IDLE ? idleClip : (slot == WALK ? walkClip : seatedClip);
        if (!clip) continue;
        for (const AnimationEvent& e : clip->events)
            for (int n = clip->Crossings(e.time, p.from, p.advance); n > 0; --n) SendEvent(e);
    }
}

void Animator::WarnAboutUnreceivedEvents() const {
    const SceneObject& self = GetObject();
    for (int slot = 0; slot < SLOT_COUNT; ++slot) {
        const AnimationClip* clip = ClipIn(slot);
        if (!clip) continue;
        for (size_t i = 0; i < clip->events.size(); ++i) {
            const std::string& name = clip->events[i].functionName;
            bool named = false;
            for (size_t k = 0; k < i && !named; ++k) named = clip->events[k].functionName == name;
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
        const MethodInfo* m = c->Type().FindMethod(event.functionName);
        if (!m) continue;
        if (m->parameter == Argument::Kind::String) {
            _eventArgument.kind = Argument::Kind::String;
            _eventArgument.stringValue = event.stringParameter;
        } else if (m->parameter != Argument::Kind::None) {
            continue;
        }
        m->invoke(c, _eventArgument);
    }
}

MF_REFLECT(Animator) {
    MF_FIELD(rig);
    MF_FIELD(idleClip);
    MF_FIELD(walkClip);
    MF_FIELD(seatedClip);
    MF_FIELD(walkSpeed);
    MF_FIELD(speed);
    MF_FIELD(eventMinWeight);
    MF_FIELD(ikPass);
    MF_METHOD(Rebind);
}

}  // namespace mf
