/*
 * Turns layered clips into bone transforms, bends limbs towards goals and calls event methods, all
 * driven by Evaluate. The order matters: Advance moves the clocks and records each layer's step
 * and share, ApplyPose samples the new times, the IK pass starts from the posed bones, and
 * FireEvents reads the recorded steps and shares. Arrays indexed by role hold the bones and the
 * rest placement Rebind took; each pose is written relative to that rest, so nothing accumulates
 * from frame to frame.
 */
#include "engine/anim/Animator.h"

#include "engine/anim/AnimationSystem.h"
#include "engine/anim/TwoBoneIK.h"
#include "engine/core/Assert.h"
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

// Searches depth first: among duplicate names the first in child order wins, even when a later
// sibling is a shallower match. The root itself is not compared.
SceneObject* FindBelow(const SceneObject& root, std::string_view name) {
    for (int i = 0; i < root.ChildCount(); ++i) {
        SceneObject* child = root.Child(i);
        if (child->Name() == name) return child;
        if (SceneObject* found = FindBelow(*child, name)) return found;
    }
    return nullptr;
}

}  // namespace

// Ids may be negative: an empty name keeps the start value 2166136261, which becomes -2128831035
// as an int. Names are not stored, so two that hash alike would share one parameter.
int Animator::ParameterId(std::string_view name) {
    // FNV-1a: stable across runs and platforms
    uint32_t h = 2166136261u;
    for (char c : name) {
        // Without the cast, characters above 127 would sign-extend where char is signed and hash
        // differently between platforms.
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
    // An id that was never set reads as 0, and so as false through GetBool.
    return 0.0f;
}

int Animator::AddLayer(std::string name, std::shared_ptr<AnimationClip> clip) {
    MOWFIELD_ASSERT(FindLayer(name) < 0);
    Layer& layer = _layers.emplace_back();
    layer.Name = std::move(name);
    layer.Clip = std::move(clip);
    // Before binding, the check is left to Rebind, which goes through the layers added by then.
    if (_bound && layer.Clip) WarnAboutUnreceivedEvents(*layer.Clip);
    return LayerCount() - 1;
}

int Animator::FindLayer(std::string_view name) const {
    for (int i = 0; i < LayerCount(); ++i)
        if (_layers[i].Name == name) return i;
    return -1;
}

const std::string& Animator::LayerName(int layer) const {
    MOWFIELD_ASSERT(layer >= 0 && layer < LayerCount());
    return _layers[layer].Name;
}

const std::shared_ptr<AnimationClip>& Animator::LayerClip(int layer) const {
    MOWFIELD_ASSERT(layer >= 0 && layer < LayerCount());
    return _layers[layer].Clip;
}

// The layer's clock is kept, so the new clip carries on from the old time, wrapped by the next
// Advance. A null clip puts the clock back to 0 on that step.
void Animator::SetLayerClip(int layer, std::shared_ptr<AnimationClip> clip) {
    MOWFIELD_ASSERT(layer >= 0 && layer < LayerCount());
    _layers[layer].Clip = std::move(clip);
}

float Animator::LayerWeight(int layer) const {
    MOWFIELD_ASSERT(layer >= 0 && layer < LayerCount());
    return _layers[layer].Weight;
}

void Animator::SetLayerWeight(int layer, float weight) {
    MOWFIELD_ASSERT(layer >= 0 && layer < LayerCount());
    _layers[layer].Weight = Clamp01(weight);
}

float Animator::LayerShare(int layer) const {
    MOWFIELD_ASSERT(layer >= 0 && layer < LayerCount());
    // Computed by Advance, so a weight set since then shows only after the next step.
    return _layers[layer].Share;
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
        // Rebinding after clips have posed the bones makes that posed placement the rest, and
        // later offsets go on top of it.
        if (bone) _rest[role] = {bone->GetTransform().LocalRotation(), bone->GetTransform().LocalPosition()};
    }
    SceneObject* hips = GetBone(BodyBone::Hips);
    _bodyPosition = (hips ? hips : &GetObject())->GetTransform().Position();
    _bound = true;
    // a wiring mistake is reported once here, never while events fire
    for (const Layer& layer : _layers)
        if (layer.Clip) WarnAboutUnreceivedEvents(*layer.Clip);
}

void Animator::Evaluate(float frameTime) {
    if (!_bound) Rebind();
    Advance(frameTime);
    ApplyPose();
    RunIKPass();
    FireEvents();
}

void Animator::Advance(float frameTime) {
    // A layer's share is what the layers after it leave of its weight.
    float covered = 1;
    // Weights of 1, 0.5 and 0.25 give shares of 0.375, 0.375 and 0.25. When the first layer weighs
    // less than 1, what is missing from a sum of 1 belongs to the rest pose.
    for (int i = LayerCount(); i-- > 0;) {
        Layer& layer = _layers[i];
        layer.Share = layer.Weight * covered;
        covered *= 1 - layer.Weight;
        // The step is kept as start and length because the wrapped time alone would hide a loop's
        // end or a second cycle from Crossings.
        layer.From = layer.Time;
        layer.Advance = frameTime * Speed;
        layer.Time = layer.Clip ? layer.Clip->Wrap(layer.Time + layer.Advance) : 0.0f;
    }
}

void Animator::SampleLayer(const Layer& layer, Pose& into) const {
    if (layer.Clip)
        layer.Clip->Sample(layer.Time, into);
    else
        into = RestPose();
}

void Animator::ApplyPose() {
    bool anyBone = false;
    for (const Ref<SceneObject>& b : _bones) anyBone = anyBone || b;
    if (!anyBone) return;

    _pose = RestPose();
    for (int i = 0; i < LayerCount(); ++i) {
        const Layer& layer = _layers[i];
        // At full weight the first layer can replace the rest pose outright; below that it takes
        // the blend branch, where the rest pose shows through.
        if (i == 0 && layer.Weight >= 1) {
            SampleLayer(layer, _pose);
        } else if (layer.Weight > 0) {
            SampleLayer(layer, _scratch);
            // The pose so far is both first input and output, so BlendPoses must tolerate that
            // aliasing.
            BlendPoses(_pose, _scratch, layer.Weight, _pose);
        }
    }
    // Local values are written, so the order of roles matters only if two of them name the same
    // bone, where the later one wins.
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
    // Since a goal starts at the animated spot, setting just its weight to 1 aims the limb's end
    // back there even after the body has been moved.
    for (int g = 0; g < LIMB_GOAL_COUNT; ++g) {
        SceneObject* end = GetBone(LIMBS[g].End);
        _goals[g] = {(end ? end : &GetObject())->GetTransform().Position(), 0.0f};
    }

    SceneObject& self = GetObject();
    for (int i = 0; i < self.ComponentCount(); ++i) {
        Component* c = self.ComponentAt(i);
        if (c != this && (c->Type().Hooks & HOOK_IK) && c->Enabled()) c->OnIK(0);
    }

    // The hips go first because limbs below them move along, and the solver needs the joints where
    // they will finally stand.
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
    // The blend starts from the end's place after the hips have moved. With the end at x = 0, a
    // goal at x = 4 and a weight of 0.25, the target is x = 1.
    Vec3 target = Lerp(end->GetTransform().Position(), g.Position, g.Weight);
    SolveTwoBoneIK(upper->GetTransform(), lower->GetTransform(), end->GetTransform(), target, limb.StraightBendAxis);
}

void Animator::FireEvents() {
    for (int i = 0; i < LayerCount(); ++i) {
        const Layer& layer = _layers[i];
        // The second test matters when EventMinWeight is 0 or less: a layer with no share would
        // otherwise still fire.
        if (layer.Share < EventMinWeight || layer.Share <= 0) continue;
        // a receiver may swap the clip out or add layers; keep this one alive until its events are through
        std::shared_ptr<AnimationClip> clip = layer.Clip;
        if (!clip) continue;
        // Copied before anything is sent, since a receiver that adds a layer may reallocate the
        // layers and leave the reference dangling.
        const float from = layer.From;
        const float advance = layer.Advance;
        // Events go out in list order, not time order, each with its repeats together. In a
        // looping clip of length 1, a step of 1.5 from 0.9 passes an event at 0.25 twice, at 1.25
        // and 2.25.
        for (const AnimationEvent& e : clip->Events)
            for (int n = clip->Crossings(e.Time, from, advance); n > 0; --n) SendEvent(e);
    }
}

void Animator::WarnAboutUnreceivedEvents(const AnimationClip& clip) const {
    const SceneObject& self = GetObject();
    for (size_t i = 0; i < clip.Events.size(); ++i) {
        const std::string& name = clip.Events[i].FunctionName;
        bool named = false;
        // A name used by several events of the clip is checked at its first use only, giving one
        // warning instead of many.
        for (size_t k = 0; k < i && !named; ++k) named = clip.Events[k].FunctionName == name;
        bool received = false;
        // Disabled components count as receivers here, although SendEvent passes them over.
        for (int c = 0; c < self.ComponentCount() && !received; ++c)
            received = self.ComponentAt(c)->Type().FindMethod(name) != nullptr;
        if (!named && !received)
            Log().warn("Animator on '{}': no component takes the animation event '{}'", self.Name(), name);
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
            // Methods taking another kind of argument are skipped, as an event carries only a
            // string.
            continue;
        }
        m->Call(c, _eventArgument);
    }
}

MF_REFLECT(Animator) {
    MF_FIELD(Rig);
    MF_FIELD(Speed);
    MF_FIELD(EventMinWeight);
    MF_FIELD(IkPass);
    MF_METHOD(Rebind);
}

}  // namespace mf
