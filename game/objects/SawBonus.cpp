/*
 * Spawns the saws and lets each steer itself. A saw stores no circle centre: each update moves it
 * along its heading and then turns it a little, and the circle follows from those two steps.
 */
#include "game/objects/SawBonus.h"

#include <cmath>
#include <limits>

#include "engine/scene/Scene.h"

namespace mf {

void SawBonus::Activate() {
    if (!_sawPrefab || !_sawPrefab->Prototype) return;
    ++_activations;
    const Transform& t = GetTransform();
    // The turn multiplies from the left, so the headings spread round the world's vertical.
    for (float a : {0.0f, 120.0f, 240.0f})
        GetScene().Instantiate(*_sawPrefab->Prototype, t.Position(), Quat::AxisAngle(Vec3::Up(), a) * t.Rotation());
}

MF_REFLECT(SawBonus) {
    MF_FIELD(_sawPrefab);
    MF_METHOD(Activate);
}

float FlyingSaw::CircleRadius(float speed, float degreesPerSecond) {
    if (degreesPerSecond == 0) return std::numeric_limits<float>::infinity();
    // The sign of the turn is dropped, as it only picks the side. Speed 10 at 90 degrees per
    // second gives about 6.37.
    return speed / (std::fabs(degreesPerSecond) * PI / 180.0f);
}

void FlyingSaw::OnUpdate() {
    const float dt = GetTime().FrameTime;
    // Destruction waits for the end of the frame, so this frame's move still happens.
    if (_time > _lifeTime) GetObject().Destroy();
    Transform& t = GetTransform();
    t.SetPosition(t.Position() + t.Forward() * _speed * dt);
    t.SetRotation(t.Rotation() * Quat::AxisAngle(Vec3::Up(), _angularSpeed * dt));
    _time += dt;
}

MF_REFLECT(FlyingSaw) {
    MF_FIELD(_speed);
    MF_FIELD(_angularSpeed);
    MF_FIELD(_lifeTime);
}

}  // namespace mf
