/*
 * Throws the star with one physics impulse, then takes it out of the simulation and steers its
 * transform by hand to the star counter. OnStart caches the references that FlyToCounter uses
 * later, so it starts the routine last. The body turns kinematic before the first position is
 * written, so physics and the routine do not both move the star. OnUpdate turns only the child,
 * which leaves the root's path unaffected.
 */
#include "game/objects/FlyingStar.h"

#include "engine/core/Random.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/render/Camera.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "game/core/Extensions.h"
#include "game/level/LevelManager.h"

namespace mf {

void FlyingStar::OnStart() {
    _mainCamera = Camera::Main();
    SceneObject& root = GetObject();
    _star = root.ChildCount() > 0 ? root.Child(0) : nullptr;
    // With the default of 2 the draw gives a force from 0 to 8, so one star barely lifts while
    // another jumps high.
    _force += Random::Shared().Range(-2.0f, 6.0f);
    _rigidbody = root.FindComponent<PhysicsBody>();
    const Transform& t = GetTransform();
    if (PhysicsBody* body = _rigidbody.Get())
        body->AddForce((t.Forward() * 0.2f + t.Up()) * _force, ForceKind::Impulse);
    StartRoutine(FlyToCounter());
}

void FlyingStar::OnUpdate() {
    if (SceneObject* star = _star.Get()) {
        Transform& t = star->GetTransform();
        t.SetLocalRotation(t.LocalRotation() * Quat::AxisAngle(Vec3::Up(), _rotationSpeed * GetTime().FrameTime));
    }
}

Routine FlyingStar::FlyToCounter() {
    co_await WaitSeconds(MIN_PAUSE + Random::Shared().Range(0.0f, EXTRA_PAUSE));
    if (PhysicsBody* body = _rigidbody.Get()) body->SetIsKinematic(true);
    // On its way to the counter the star passes through hedges, fences and the player; touching
    // them would only make contact pairs for nothing.
    if (Collider* collider = GetObject().FindComponent<Collider>()) collider->SetEnabled(false);
    if (GetObject().ChildCount() > 0) GetObject().Child(0)->SetLayer(FLIGHT_LAYER);
    Transform& t = GetTransform();
    // Taken once, after the pause, so the flight stays at the height the star had reached by then.
    const Plane ground = Plane::FromNormalAndPoint(Vec3::Up(), t.Position());
    const float d = FLIGHT_TIME;
    LevelManager* level = LevelManager::Instance();
    Camera* camera = _mainCamera.Get();
    const Vec3 middle{static_cast<float>(GetScene().Screen().Width),
                      0.5f * static_cast<float>(GetScene().Screen().Height), camera ? camera->NearClip : 0.3f};
    // Without a level or a counter both ends are the same point, and the star heads for the middle
    // of the right edge.
    Vec3 corner = middle;
    if (level && level->StarCounterUI) corner = Extensions::GetScreenPosition(*level->StarCounterUI);
    for (const EasedStep step : EasedMove(d, GetTime())) {
        camera = _mainCamera.Get();
        const float k = step.Progress();
        if (camera) {
            const Vec3 s = Lerp(corner, middle, step.Left);
            const Vec3 eye = camera->GetTransform().Position();
            const Vec3 w = camera->ScreenToWorld(s);
            const Ray ray{eye, (w - eye).Normalized()};
            float enter = 0;
            ground.Raycast(ray, enter);  // a point behind the camera is still used, as is 0 when parallel
            const Vec3 h = ray.GetPoint(enter);
            const float dt = GetTime().FrameTime;
            // The share of the gap closed in a frame grows with progress: at 60 frames per second
            // it is 4/60, about 0.07, at k = 0, and 1 at k = 1, which puts the star exactly on the
            // point.
            t.SetPosition(Lerp(t.Position(), h, LerpUnclamped(4 * dt, 1.0f, Clamp01(k))));
        }
        const float scale = Lerp(1.0f, 0.75f, k);
        t.SetLocalScale(Vec3{scale, scale, scale});
        co_await NextFrame();
    }
    if (level) level->SetStarsCount(level->StarsCount() + 1);
    GetObject().Destroy();
}

MF_REFLECT(FlyingStar) {
    MF_FIELD(_collect);
    MF_FIELD(_force);
    MF_FIELD(_rotationSpeed);
}

}  // namespace mf
