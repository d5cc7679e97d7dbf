#include "game/objects/CrateInteruction.h"

#include "engine/core/Random.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/scene/Scene.h"

namespace mf {

void CrateInteruction::OnTriggerEnter(Collider& /*other*/) {
    Collider* own = GetObject().FindComponent<Collider>();
    // Two colliders arriving in the same physics step both report an enter; the first one wins.
    if (!own || !own->Enabled() || GetObject().MarkedForDestruction()) return;
    own->SetEnabled(false);

    const Vec3 position = GetTransform().Position();
    float angle = Random::Shared().Range(0.0f, 359.0f);
    if (_entityCount >= 1 && _entityPrefab) {
        // Whole-number steps: 7 entities are 51 degrees apart, leaving 3 degrees before the first.
        const int step = 360 / _entityCount;
        for (int i = 0; i < _entityCount; ++i) {
            GetScene().Instantiate(*_entityPrefab->Prototype, position, Quat::AxisAngle(Vec3::Up(), angle));
            angle += static_cast<float>(step);
        }
    }
    if (SceneObject* explosion = _crateExplosion.Get()) {
        explosion->SetParent(nullptr, true);
        explosion->SetActive(true);
    }
    if (_sawShrink) _sawShrink->Raise();
    if (_crush) _crush->Raise();
    GetObject().Destroy();
}

MF_REFLECT(CrateInteruction) {
    MF_FIELD(_crush);
    MF_FIELD(_sawShrink);
    MF_FIELD(_entityPrefab);
    MF_FIELD(_entityCount);
    MF_FIELD(_crateExplosion);
}

void CrateExplosion::OnStart() {
    Burst(GetObject(), GetTransform().Position());
    StartRoutine(RemoveLater());
}

void CrateExplosion::Burst(SceneObject& o, Vec3 centre) {
    // Every body on the explosion object and below it, in hierarchy order.
    Random& random = Random::Shared();
    for (int i = 0; i < o.ComponentCount(); ++i) {
        auto* b = dynamic_cast<PhysicsBody*>(o.ComponentAt(i));
        if (!b) continue;
        const float m = random.Range(0.9f, 1.2f);
        // Up and away from the centre: a piece twice as far out is pushed twice as hard outwards.
        b->AddForce((Vec3::Up() + (b->Position() - centre) * 0.5f) * _force * m, ForceKind::Impulse);
        const float tx = random.Range(0.2f, 1.0f);
        const float ty = random.Range(0.2f, 1.0f);
        const float tz = random.Range(0.2f, 1.0f);
        b->AddTorque(Vec3{tx, ty, tz} * _torqueForce, ForceKind::Force);
    }
    for (int i = 0; i < o.ChildCount(); ++i) Burst(*o.Child(i), centre);
}

Routine CrateExplosion::RemoveLater() {
    co_await WaitSeconds(LIFE_TIME);
    GetObject().Destroy();
    co_await NextFrame();
}

MF_REFLECT(CrateExplosion) {
    MF_FIELD(_force);
    MF_FIELD(_torqueForce);
}

}  // namespace mf
