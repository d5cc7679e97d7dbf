/*
 * Takes an obstacle from rest through its cut and back. Setup has to run before Restore,
 * EnableCollider and OnTriggerEnter, which use the collider, loose part or rest pose it stores.
 * OnTriggerEnter hands the part to physics and starts HideFlyingPart, which takes it back and
 * lowers it.
 */
#include "game/objects/CutInteruction.h"

#include "engine/core/Random.h"
#include "engine/scene/Scene.h"

namespace mf {

void CutInteruction::Setup() {
    _collider = GetObject().FindComponent<Collider>();
    _flyingPart = GetObject().FindComponentInChildren<PhysicsBody>();
    const Transform& part = _flyingPart->GetTransform();
    _initialPosition = part.LocalPosition();
    _initialRotation = part.LocalRotation();
    if (_starPrefab) InstantiateStar();
}

// The trigger and the loose part are what the obstacle is made of: without them it cannot be set up.
std::string CutInteruction::MissingSceneData() const {
    const SceneObject& self = GetObject();
    if (!self.FindComponent<Collider>()) return "no collider (its trigger) on the object";
    if (!self.FindComponentInChildren<PhysicsBody>(true))
        return "no PhysicsBody (the loose part) on the object or below it";
    if (_starPrefab && !_starPrefab->Prototype) return "its star template is empty";
    return {};
}

void CutInteruction::InstantiateStar() {
    // A star that still exists is kept, so repeated Restore calls do not pile up copies.
    if (_star) return;
    const Transform& t = GetTransform();
    SceneObject* star = GetScene().Instantiate(*_starPrefab->Prototype, t.Position(), t.Rotation(), &GetObject());
    _star = star;
    // Hidden, the star does nothing; the cut's activation starts its flight.
    star->SetActive(false);
}

void CutInteruction::Restore() {
    _flyingPart->GetTransform().SetLocalPositionAndRotation(_initialPosition, _initialRotation);
    if (_starPrefab) InstantiateStar();
    _collider->SetEnabled(true);
}

void CutInteruction::DisableCollider() {
    // Looks the collider up itself, so it also works before Setup.
    if (!_collider) _collider = GetObject().FindComponent<Collider>();
    _collider->SetEnabled(false);
}

void CutInteruction::EnableCollider() { _collider->SetEnabled(true); }

void CutInteruction::OnTriggerEnter(Collider& /*other*/) {
    _collider->SetEnabled(false);
    PhysicsBody& part = *_flyingPart;
    // Has to precede the pushes below: a kinematic body does not respond to forces.
    part.SetIsKinematic(false);
    Random& random = Random::Shared();
    const float rx = random.Range(-posValue, posValue);
    const float ry = random.Range(-posValue, posValue);
    const float rz = random.Range(-posValue, posValue);
    // With the default values the upward impulse lies between 9.5 and 10.5 and each sideways one
    // within 0.5 of zero.
    part.AddForce(Vec3{rx, 1 + ry, rz} * _force, ForceKind::Impulse);
    const float tx = random.Range(-rotValue, rotValue);
    const float ty = random.Range(-rotValue, rotValue);
    const float tz = random.Range(-rotValue, rotValue);
    part.AddLocalTorque({tx, 0.5f * ty, tz}, ForceKind::Impulse);
    if (_starPrefab)
        if (SceneObject* star = _star.Get()) star->SetActive(true);
    if (_sawShrink) _sawShrink->Raise();
    if (_cut) _cut->Raise();
    StartRoutine(HideFlyingPart());
}

Routine CutInteruction::HideFlyingPart() {
    co_await WaitSeconds(HIDE_DELAY);
    PhysicsBody& part = *_flyingPart;
    // Kinematic again, so gravity and collisions do not compete with the positions set below.
    part.SetIsKinematic(true);
    Transform& t = part.GetTransform();
    const Vec3 c0 = part.WorldCenterOfMass();
    const Vec3 off = c0 - t.Position();
    const Vec3 target{c0.x, SINK_DEPTH, c0.z};
    for (const EasedStep step : EasedMove(SINK_TIME, GetTime())) {
        const float p = step.Progress();
        // The path is that of the centre of mass; subtracting `off` gives the transform's
        // position. With the centre at height 0.5 and the transform at 0.2, half progress puts the
        // centre at -2.75 and the transform at -3.05.
        t.SetPosition(c0 + (target - c0) * p - off);
        co_await NextFrame();
    }
}

MF_REFLECT(CutInteruction) {
    t.Field<&CutInteruction::ObstacleType>("Type");
    MF_FIELD(_starPrefab);
    MF_FIELD(_sawShrink);
    MF_FIELD(_cut);
    MF_FIELD(_force);
    MF_FIELD(posValue);
    MF_FIELD(rotValue);
}

}  // namespace mf
