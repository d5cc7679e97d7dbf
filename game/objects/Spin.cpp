#include "game/objects/Spin.h"

#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

namespace mf {

void Spin::OnUpdate() {
    Transform& t = GetTransform();
    Vec3 f = t.Forward();
    // Undo whatever turn the object got from its parent since the last frame, then advance the spin.
    float undo = 0;
    if (f.SqrLength() > 0 && _previousForward.SqrLength() > 0) {
        float sign = Dot(Vec3::Up(), Cross(f, _previousForward)) < 0 ? -1.0f : 1.0f;
        undo = Angle(f, _previousForward) * sign;
    }
    t.SetRotation(Quat::AxisAngle(Vec3::Up(), undo + _speed * GetTime().FrameTime) * t.Rotation());
    if (PhysicsWorld* world = GetScene().Systems().Find<PhysicsWorld>()) world->SyncTransforms();
    _previousForward = t.Forward();
}

MF_REFLECT(Spin) { MF_FIELD(_speed); }

}  // namespace mf
