/*
 * Cuts a carrot slice by slice while a mower stays in its trigger, then gathers the slices and
 * flies them to the vegetable counter. One index drives the cutting: slices below it are loose
 * under the holder object, those from it on still stand in the carrot. Each hit runs Jump and then
 * Slice, and the last cut starts CarrotAssembly, which starts FollowCamera while it is still
 * pulling the slices together. FlyingCarrotSlice is a separate component that draws a loose body
 * towards its target by forces.
 */
#include "game/objects/SlicingCarrot.h"

#include "engine/core/Random.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/Scene.h"
#include "engine/ui/UIRect.h"
#include "game/core/Extensions.h"
#include "game/level/LevelManager.h"
#include "game/mowing/GrassMower.h"
#include "game/player/CharacterControll.h"

namespace mf {

namespace {
void SyncPhysics(Scene& scene) {
    if (PhysicsWorld* world = scene.Systems().Find<PhysicsWorld>()) world->SyncTransforms();
}
}  // namespace

void SlicingCarrot::OnStart() {
    _mainCamera = Camera::Main();
    SceneObject* tmp = GetScene().CreateObject("TMP", &GetObject());
    tmp->GetTransform().SetLocalPositionAndRotation(Vec3::Zero(), Quat::Identity());
    _tmp = tmp;
    _bodies.clear();
    // The order found here is the cutting order, and it also pairs slice i with place i of the
    // frame during the assembly.
    GetObject().FindComponentsInChildren<PhysicsBody>(_bodies, true);
    _slices.assign(_bodies.begin(), _bodies.end());
    _targets.clear();
    if (SceneObject* frame = _slicesTarget.Get()) {
        _targets.reserve(frame->ChildCount());
        for (int i = 0; i < frame->ChildCount(); ++i) _targets.emplace_back(frame->Child(i));
    }
    // Slicing and gathering move the slices under the holder and onto their places: make room now.
    tmp->ReserveChildren(SliceCount());
    for (const Ref<SceneObject>& place : _targets)
        if (SceneObject* p = place.Get()) p->ReserveChildren(p->ChildCount() + 1);
    UpdateCarrotDepth();
}

void SlicingCarrot::UpdateCarrotDepth() {
    const int count = SliceCount();
    if (_currentSliceIndex >= count) return;
    PhysicsBody* next = _slices[_currentSliceIndex].Get();
    if (!next) return;
    // The next slice to cut sits at ground level; the uncut ones above keep their spacing.
    const float y0 = next->Position().y;
    // The offset was read before the loop because the first pass moves that very slice: heights
    // 0.4 and 1.4 become 0 and 1.
    for (int i = _currentSliceIndex; i < count; ++i)
        if (PhysicsBody* s = _slices[i].Get()) s->SetPosition(s->Position() - Vec3{0, y0, 0});
}

// Contact is reported for as long as it lasts, so the cooldown is what limits a resting mower to
// one slice per interval. Jump must precede Slice, since it moves the slice at the current index
// and Slice advances that index.
void SlicingCarrot::OnTriggerStay(Collider& other) {
    if (_isOnCooldown) return;
    if (!other.GetObject().FindComponent<GrassMower>()) return;
    StartRoutine(SliceCooldown());
    Vec3 direction;
    LevelManager* level = LevelManager::Instance();
    if (CharacterControll* character = level ? level->Character.Get() : nullptr) {
        // The hop leads away from the character, level with the ground: an offset of (3, 1, 4)
        // flattens to (3, 0, 4) and becomes (0.6, 0, 0.8). A character exactly above or below
        // gives zero, and the carrot then hops nowhere instead of dividing by zero.
        direction = GetTransform().Position() - character->GetTransform().Position();
        direction.y = 0;
        direction = direction.SqrLength() > 0 ? direction.Normalized() : Vec3::Zero();
    }
    Jump(direction);
    Slice();
}

Routine SlicingCarrot::SliceCooldown() {
    _isOnCooldown = true;
    co_await WaitSeconds(_sliceCooldown);
    _isOnCooldown = false;
}

void SlicingCarrot::Jump(Vec3 direction) {
    Transform& t = GetTransform();
    const Vec3 old = t.Position();
    const Vec3 hop{old.x + JUMP_DISTANCE * direction.x, old.y + JUMP_DISTANCE * direction.y,
                   Clamp(old.z + JUMP_DISTANCE * direction.z, MIN_Z, MAX_Z)};
    t.SetPosition(hop);
    // This slice has already moved with the carrot; it joins the holder now so that the correction
    // below carries it back together with the older ones.
    if (_currentSliceIndex < SliceCount())
        if (PhysicsBody* s = _slices[_currentSliceIndex].Get()) s->GetObject().SetParent(_tmp.Get(), true);
    // The holder takes back the hop, so the slice just moved under it and those cut before stay
    // where they were in the world; only the uncut slices hop.
    Transform& holder = _tmp->GetTransform();
    // The distance really moved is used, not the one asked for, because the clamp may shorten the
    // hop: at MAX_Z a push along +z moves nothing in z, and nothing is taken back. The holder is a
    // child of the carrot, hence the change to local axes.
    holder.SetLocalPosition(holder.LocalPosition() - t.DirectionToLocal(hop - old));
    SyncPhysics(GetScene());
}

void SlicingCarrot::Slice() {
    if (_currentSliceIndex >= SliceCount()) return;
    if (_slicing) _slicing->Raise();
    PhysicsBody& s = *_slices[_currentSliceIndex];
    Transform& st = s.GetTransform();
    st.SetLocalPosition(st.LocalPosition() + Vec3{0, SLICE_LIFT, 0});
    s.SetIsKinematic(false);
    Random& random = Random::Shared();
    const float a = random.Range(-0.1f, 0.1f);
    const float b = random.Range(-0.1f, 0.1f);
    // The sideways parts reach at most a tenth of the upward one: a _jumpForce of 5 gives 5 up and
    // between -0.5 and 0.5 along x and z.
    s.AddForce({a * _jumpForce, _jumpForce, b * _jumpForce}, ForceKind::Impulse);
    const float x = random.Range(-1.0f, 1.0f);
    const float y = random.Range(-1.0f, 1.0f);
    const float z = random.Range(-1.0f, 1.0f);
    s.AddTorque(Vec3{x, y, z} * _torqueForce, ForceKind::Impulse);
    s.SetUseGravity(false);
    // Advanced before the depth update, so the slice just released keeps its height and only the
    // remaining ones sink.
    ++_currentSliceIndex;
    UpdateCarrotDepth();
    // The index only grows and the check at the top stops further cuts, so this is reached once
    // per carrot. A carrot without slices returns earlier and is never assembled.
    if (_currentSliceIndex == SliceCount()) {
        StartRoutine(CarrotAssembly());
        if (Collider* own = GetObject().FindComponent<Collider>()) own->SetEnabled(false);
    }
}

Routine SlicingCarrot::CarrotAssembly() {
    co_await WaitSeconds(0.2f);
    SceneObject* frameObject = _slicesTarget.Get();
    if (!frameObject) co_return;  // a carrot without its assembly frame cannot gather
    Transform& frame = frameObject->GetTransform();
    // Spreads the places to five times their distance from the frame's origin while the slices are
    // loose; they close up again when the scale is set to one after the calming.
    frame.SetLocalScale(frame.LocalScale() * 5.0f);
    co_await WaitSeconds(0.2f);
    // Calm the slices over 15 frames; the first leaves them as they are.
    const float frames = 15;
    for (int i = 0; i < 15; ++i) {
        // The factors run from 1 through 14/15 down to 1/15 and multiply up: by the sixth frame
        // they leave about 0.32 of the starting speed.
        const float keep = 1 - static_cast<float>(i) / frames;
        for (const Ref<PhysicsBody>& ref : _slices)
            if (PhysicsBody* s = ref.Get()) {
                s->SetVelocity(s->Velocity() * keep);
                s->SetAngularVelocity(s->AngularVelocity() * keep);
            }
        co_await NextFrame();
    }
    // It waits 0.1 seconds and flies for 0.75, which outlasts the 0.3 seconds of gathering below,
    // so the slices are attached before the carrot is destroyed.
    StartRoutine(FollowCamera());
    frame.SetLocalScale(Vec3::One());
    const float d = 0.3f;
    if (_assembly) _assembly->Raise();
    // Only complete pairs are gathered; surplus slices or places are left alone.
    const int count =
        SliceCount() < static_cast<int>(_targets.size()) ? SliceCount() : static_cast<int>(_targets.size());
    for (const EasedStep step : EasedMove(d, GetTime())) {
        const float k = step.Progress();
        for (int i = 0; i < count; ++i) {
            PhysicsBody* s = _slices[i].Get();
            SceneObject* target = _targets[i].Get();
            if (!s || !target) continue;
            const Transform& tt = target->GetTransform();
            // Each step starts from where the slice is now and reads its place afresh, because the
            // frame may already be flying. At k = 0.5 half of the remaining gap closes, at k = 1
            // all of it.
            s->MovePosition(Lerp(s->Position(), tt.Position(), k));
            s->MoveRotation(Nlerp(s->Rotation(), tt.Rotation(), k));
        }
        co_await NextFrame();
    }
    for (int i = 0; i < count; ++i) {
        PhysicsBody* s = _slices[i].Get();
        SceneObject* target = _targets[i].Get();
        if (!s || !target) continue;
        SceneObject& slice = s->GetObject();
        // From here the frame's movement and shrinking carry the slice; clearing its local pose
        // removes whatever gap the last step left.
        slice.SetParent(target, true);
        s->SetIsKinematic(true);
        slice.GetTransform().SetLocalPositionAndRotation(Vec3::Zero(), Quat::Identity());
        // The assembled carrot shrinks on its way to the counter: its slices leave the physics
        // world now, not at the end of the frame, so their shapes are never rebuilt for the new sizes.
        if (Collider* shape = slice.FindComponent<Collider>()) shape->SetEnabled(false);
        s->SetEnabled(false);
        s->Destroy();
    }
}

Routine SlicingCarrot::FollowCamera() {
    co_await WaitSeconds(0.1f);
    const Plane ground = Plane::FromNormalAndPoint(Vec3::Up(), Vec3::Zero());
    for (const Ref<PhysicsBody>& ref : _slices)
        if (PhysicsBody* s = ref.Get()) s->GetObject().SetLayer(LAYER_COLLECTABLES);
    const float d = 0.75f;
    LevelManager* level = LevelManager::Instance();
    Camera* camera = _mainCamera.Get();
    const float nearClip = camera ? camera->NearClip : 0.3f;
    const ScreenSize& screen = GetScene().Screen();
    // The path starts at the left edge, a quarter of the way up: y is 270 on a screen 1080 high.
    const Vec3 middle{0, 0.25f * static_cast<float>(screen.Height), nearClip};
    // Without a counter on screen the carrot heads for the top right corner.
    Vec3 corner{static_cast<float>(screen.Width), static_cast<float>(screen.Height), 0};
    if (UIRect* counter = level ? level->VegasCounterUI.Get() : nullptr)
        corner = Extensions::GetScreenPosition(*counter);
    Transform& frame = _slicesTarget->GetTransform();  // checked by the assembly that started this
    for (const EasedStep step : EasedMove(d, GetTime())) {
        const float k = step.Progress();
        const Vec3 s = Lerp(corner, middle, step.Left);
        // Without a camera the frame stays where it is, but the carrot still shrinks, is counted
        // and goes away.
        if (camera) {
            const Vec3 eye = camera->GetTransform().Position();
            const Vec3 w = camera->ScreenToWorld(s);
            const Ray ray{eye, (w - eye).Normalized()};
            float enter = 0;
            ground.Raycast(ray, enter);  // a miss still reports the distance, which the follow uses
            const Vec3 h = ray.GetPoint(enter);
            const float dt = GetTime().FrameTime;
            // At 60 frames per second the share closed is 2/60, about 0.03, at first, some 0.52 at
            // k = 0.5 and 1 at the end.
            frame.SetPosition(Lerp(frame.Position(), h, LerpUnclamped(2 * dt, 1.0f, Clamp01(k))));
        }
        frame.SetLocalScale(Vec3::One() * Lerp(1.0f, 0.5f, k));
        co_await NextFrame();
    }
    if (level) level->SetVegetableCount(level->VegetableCount() + 1);
    GetObject().Destroy();
}

MF_REFLECT(SlicingCarrot) {
    MF_FIELD(_slicing);
    MF_FIELD(_assembly);
    MF_FIELD(_sliceCooldown);
    MF_FIELD(_slicesTarget);
    MF_FIELD(_jumpForce);
    MF_FIELD(_torqueForce);
}

void FlyingCarrotSlice::OnStart() { _rigidbody = GetObject().FindComponent<PhysicsBody>(); }

void FlyingCarrotSlice::OnFixedStep() {
    PhysicsBody* body = _rigidbody.Get();
    SceneObject* target = _target.Get();
    // A kinematic body is left alone, so the pull begins once Slice has released it and ends when
    // the assembly makes it kinematic again.
    if (!body || body->IsKinematic() || !target) return;
    const Transform& tt = target->GetTransform();
    const Vec3 to = tt.Position() - body->Position();
    // The offset is not normalized, so distance counts twice, directly and through the curve: 2
    // units away, with a _directionForce of 3 and a curve value of 0.5, the force is 3.
    body->AddForce(to * _directionForce * _distanceToForce.Evaluate(to.Length()), ForceKind::Force);
    // The turn from the body's orientation to the target's, in world terms, as a raw torque.
    const Quat q = tt.Rotation() * body->Rotation().Inverse();
    // The vector part is the turn axis times the sine of half the angle: about 0.71 for a quarter
    // turn, and zero once the orientations match.
    body->AddTorque(Vec3{q.x, q.y, q.z} * _torqueForce, ForceKind::Force);
}

MF_REFLECT(FlyingCarrotSlice) {
    MF_FIELD(_target);
    MF_FIELD(_directionForce);
    MF_FIELD(_torqueForce);
    MF_FIELD(_distanceToForce);
}

}  // namespace mf
