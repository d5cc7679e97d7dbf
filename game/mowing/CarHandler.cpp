/*
 * Steers the vehicle's wheels and feeds its particle emitters. OnEnable starts the wheel dust with
 * the clippings off, UpdateParticles then switches and colours the clippings, and OnDisable stops
 * both. OnUpdate turns the wheels by the angle from SteeringAngle.
 */
#include "game/mowing/CarHandler.h"

#include <algorithm>

#include "engine/render/ParticleSystem.h"
#include "engine/scene/SceneObject.h"
#include "game/player/CharacterControll.h"

namespace mf {

void CarHandler::OnStart() {
    SceneObject& self = GetObject();
    _character = self.GetComponentInParent<CharacterControll>();
    // Handed to the vehicle's parent, the emitters let their particles play out when the vehicle is
    // put away at the end of a booster.
    SceneObject* parent = self.Parent();
    for (const auto* list : {&_backwardParticles, &_wheelParticles})
        for (const Ref<ParticleSystem>& emitter : *list)
            if (ParticleSystem* p = emitter.Get()) p->GetObject().SetParent(parent, true);
}

void CarHandler::OnEnable() { SetRates(0, WHEEL_RATE_OVER_DISTANCE); }

// The emitters hang under the vehicle's parent after OnStart, so putting the vehicle away does not
// switch them off; zero rates stop new particles.
void CarHandler::OnDisable() { SetRates(0, 0); }

void CarHandler::SetRates(float backwardRate, float wheelRate) {
    for (const Ref<ParticleSystem>& emitter : _backwardParticles)
        if (ParticleSystem* p = emitter.Get()) p->RatePerSecond = backwardRate;
    for (const Ref<ParticleSystem>& emitter : _wheelParticles)
        if (ParticleSystem* p = emitter.Get()) p->RatePerUnit = wheelRate;
}

float CarHandler::SteeringAngle() const {
    const CharacterControll* character = _character.Get();
    // Without a wanted direction there is no angle to measure, so the wheels point straight ahead.
    if (!character || character->TargetDirection.SqrLength() == 0.0f) return 0;
    const float angle = SignedAngle(character->GetTransform().Forward(), character->TargetDirection, Vec3::Up());
    return std::clamp(angle, -MAX_WHEEL_ANGLE, MAX_WHEEL_ANGLE);
}

void CarHandler::OnUpdate() {
    const float angle = SteeringAngle();
    if (SceneObject* steeringWheel = _steeringWheel.Get()) {
        Transform& t = steeringWheel->GetTransform();
        // A frame of 0.02 s closes 0.06 of the remaining turn. The clamp keeps frames longer than
        // a third of a second from overshooting.
        const float blend = std::clamp(GetTime().FrameTime * STEERING_WHEEL_SPEED, 0.0f, 1.0f);
        t.SetLocalRotation(Nlerp(t.LocalRotation(), Quat::AxisAngle(Vec3::Up(), angle * STEERING_RATIO), blend));
    }
    // The road wheels take the angle at once, without the blend.
    const Quat wheelRotation = Quat::AxisAngle(Vec3::Up(), angle);
    for (const Ref<SceneObject>& wheel : _wheels)
        if (SceneObject* w = wheel.Get()) w->GetTransform().SetLocalRotation(wheelRotation);
}

void CarHandler::UpdateParticles(bool isMowing, const std::vector<Rgba>& colors) {
    for (const Ref<ParticleSystem>& emitter : _backwardParticles)
        if (ParticleSystem* p = emitter.Get()) p->RatePerSecond = isMowing ? BACKWARD_RATE : 0.0f;
    if (!isMowing || colors.empty() || _backwardParticles.size() < 2) return;
    if (ParticleSystem* p = _backwardParticles[0].Get()) p->StartColor = colors[0] * BACKWARD_TINT;
    // The second emitter takes the middle segment's colour: with 5 colours, 2.5 is cut to index 2.
    if (ParticleSystem* p = _backwardParticles[1].Get())
        p->StartColor = colors[static_cast<size_t>(static_cast<float>(colors.size()) * 0.5f)] * BACKWARD_TINT;
}

MF_REFLECT(CarHandler) {
    MF_FIELD(_backwardParticles);
    MF_FIELD(_wheelParticles);
    MF_FIELD(_wheels);
    MF_FIELD(_steeringWheel);
}

}  // namespace mf
