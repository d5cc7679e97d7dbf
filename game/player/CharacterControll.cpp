/*
 * Turns a wanted direction written from outside into rotation, movement and animator parameters,
 * and lost grass into saw size. Each update takes the direction's length as the speed, moves, then
 * shortens the direction, so a writer has to renew it every frame to hold full speed. Saws are
 * scaled in the after-update pass from the change in the field's remaining grass. OnStart has to
 * run before a ride or a saw update, because both work from the values it saves.
 */
#include "game/player/CharacterControll.h"

#include <algorithm>

#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/physics/CharacterMover.h"
#include "engine/scene/SceneObject.h"
#include "game/core/FrameStage.h"
#include "game/field/FieldData.h"
#include "game/level/LevelManager.h"
#include "game/player/Locomotion.h"

namespace mf {

namespace {

// Anything shorter counts as no wish to move at all.
constexpr float MIN_DIRECTION_SQR_LENGTH = 1e-10f;

// An index past the end or an empty reference is skipped, so a scene may list fewer objects than
// the mount switch asks for.
void SetActiveAt(const std::vector<Ref<SceneObject>>& objects, size_t index, bool active) {
    if (index < objects.size())
        if (SceneObject* o = objects[index].Get()) o->SetActive(active);
}

}  // namespace

void CharacterControll::JoinRun(LevelManager& level) { level.Character = this; }

void CharacterControll::OnStart() {
    SceneObject& self = GetObject();
    _speedID = Animator::ParameterId("Speed");
    _seatedID = Animator::ParameterId(Locomotion::SEATED_PARAMETER);
    _animator = self.FindComponent<Animator>();
    _controller = self.FindComponent<CharacterMover>();
    TargetDirection = Vec3::Zero();
    // Saved before a ride overwrites them; dismounting copies this set back.
    _defualtMovementParams = _movmentParams;
    _sawsDefualtScale.clear();
    // An empty entry still gets a scale, which keeps the indices of both lists matching.
    for (const Ref<SceneObject>& saw : _saws)
        _sawsDefualtScale.push_back(saw ? saw->GetTransform().LocalScale() : Vec3::One());
    _lastGrassLeft = CurrentGrassLeft();
}

void CharacterControll::OnUpdate() {
    const float dt = GetTime().FrameTime;

    _speed = TargetDirection.Length();
    if (TargetDirection.SqrLength() >= MIN_DIRECTION_SQR_LENGTH) TurnAndMove(dt);

    // With dt 0.02 and _stopAcceleration 10, 0.8 of the length survives the frame. The clamp stops
    // a long frame from turning the factor negative and reversing the character.
    TargetDirection *= 1.0f - std::clamp(dt * _stopAcceleration, 0.0f, 1.0f);

    // The rider sits still on the vehicle, so the walk never plays while mounted.
    if (Animator* animator = _animator.Get()) {
        animator->SetParameter(_speedID, IsMount ? 0.0f : _speed);
        animator->SetBool(_seatedID, IsMount);
    }

    // Sliding up a collider lifts the mover; the game is played on the ground plane.
    Transform& transform = GetTransform();
    Vec3 position = transform.Position();
    if (position.y != 0.0f) transform.SetPosition({position.x, 0.0f, position.z});
}

void CharacterControll::OnAfterUpdate() { UpdateSawScale(GetTime().FrameTime); }

void CharacterControll::TurnAndMove(float dt) {
    const bool mowing = IsMowing;
    const float rotationSpeed = mowing ? _movmentParams.MowingRotationSpeed : _movmentParams.NormalRotationSpeed;
    const float speedFactor = mowing ? _movmentParams.MowingSpeedFactor : _movmentParams.NormalSpeedFactor;

    Transform& transform = GetTransform();
    const Quat target = Quat::LookRotation(TargetDirection, Vec3::Up());
    // The factor is a share of the remaining turn: at a rate of 4 and dt 0.02 it is 0.08. Clamping
    // at 1 keeps a slow frame from turning past the target.
    transform.SetRotation(Nlerp(transform.Rotation(), target, std::clamp(rotationSpeed * dt, 0.0f, 1.0f)));
    // The character runs where it faces, so a sharp turn sweeps round in an arc.
    if (CharacterMover* mover = _controller.Get()) mover->Move(transform.Forward() * (_speed * speedFactor * dt));
}

void CharacterControll::UpdateSawScale(float dt) {
    if (!IsMount) {
        // The reference stands still during a ride, so the first pass on foot sees all the grass
        // cut meanwhile as one drop. Dismounting has already set the largest scale, and the upper
        // clamp absorbs it.
        const float grassLeft = CurrentGrassLeft();
        // Only grass that fell counts: a fresh field starting at 1 just resets the reference.
        const float growth = std::max(0.0f, (_lastGrassLeft - grassLeft) * _sawScaleSpeed * dt);
        _sawScaleValue = std::clamp(_sawScaleValue + growth, MIN_GROWN_SAW_SCALE, MAX_SAW_SCALE);
        _lastGrassLeft = grassLeft;
    }
    // Saws widen and narrow but keep their thickness.
    const size_t count = std::min(_saws.size(), _sawsDefualtScale.size());
    for (size_t i = 0; i < count; ++i) {
        SceneObject* saw = _saws[i].Get();
        if (!saw) continue;
        const Vec3 d = _sawsDefualtScale[i];
        // Multiplies the saved scale, not the current one, which would compound every frame. A
        // saved (1, 0.2, 1) at value 1.5 gives (1.5, 0.2, 1.5).
        saw->GetTransform().SetLocalScale({d.x * _sawScaleValue, d.y, d.z * _sawScaleValue});
    }
}

float CharacterControll::CurrentGrassLeft() const {
    // Without a field there is nothing being cut, so the saws keep their size.
    LevelManager* manager = LevelManager::Instance();
    FieldData* field = manager ? manager->CurrentField() : nullptr;
    return field ? field->GrassLeft : _lastGrassLeft;
}

void CharacterControll::OnSawShrink() {
    // From 1.05 a hit would leave 0.95, which the clamp raises to 1.
    _sawScaleValue = std::clamp(_sawScaleValue - SAW_SHRINK_STEP, MIN_SHRUNK_SAW_SCALE, MAX_SAW_SCALE);
}

void CharacterControll::OnMountGrassCutter(bool value) {
    IsMount = value;
    SetActiveAt(_grassCutters, 0, !value);
    SetActiveAt(_grassCutters, 1, value);
    SetActiveAt(_saws, 0, !value);
    if (value) {
        _movmentParams = {MOUNT_ROTATION_SPEED, MOUNT_ROTATION_SPEED, MOUNT_SPEED_FACTOR, MOUNT_SPEED_FACTOR};
    } else {
        // A false call grants this even when no ride was under way, so raise it only to end one.
        _sawScaleValue = MAX_SAW_SCALE;
        _movmentParams = _defualtMovementParams;
    }
}

MF_REFLECT_STRUCT(MovmentParams) {
    MF_FIELD(NormalRotationSpeed);
    MF_FIELD(MowingRotationSpeed);
    MF_FIELD(NormalSpeedFactor);
    MF_FIELD(MowingSpeedFactor);
}

MF_REFLECT(CharacterControll) {
    t.Stage(FrameStage::Steering);
    MF_FIELD(TargetDirection);
    MF_FIELD(IsMount);
    MF_FIELD(AudioSource);
    MF_FIELD(OnGrass);
    MF_FIELD(IsMowing);
    MF_FIELD(_grassCutters);
    MF_FIELD(_movmentParams);
    MF_FIELD(_stopAcceleration);
    MF_FIELD(_saws);
    MF_FIELD(_sawScaleSpeed);
    MF_METHOD(OnSawShrink);
    MF_METHOD(OnMountGrassCutter);
}

}  // namespace mf
