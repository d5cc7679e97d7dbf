// The cutting vehicle: it turns its front wheels and its steering wheel towards where the player
// steers, throws grass-coloured clippings out behind while it mows and dust from its wheels while it
// drives. Its rear emitters are fed by the vehicle's own mowing particles (UpdateParticles).
#pragma once

#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace mf {

class CharacterControll;
class ParticleSystem;
class SceneObject;

class CarHandler : public Component {
    MF_TYPE(CarHandler)
public:
    static constexpr float MAX_WHEEL_ANGLE = 45.0f;
    // The steering wheel turns three times as far as the road wheels, and catches up at this rate.
    static constexpr float STEERING_RATIO = 3.0f;
    static constexpr float STEERING_WHEEL_SPEED = 3.0f;
    static constexpr float BACKWARD_RATE = 100.0f;
    static constexpr float WHEEL_RATE_OVER_DISTANCE = 5.0f;
    // Clippings behind the vehicle are darker than the standing grass.
    static constexpr float BACKWARD_TINT = 0.8f;

    // Called every frame by the vehicle's mowing particles, with one grass colour per cutting segment.
    void UpdateParticles(bool isMowing, const std::vector<Rgba>& colors);

    // The wheel angle in degrees for the character's current heading and wanted direction.
    float SteeringAngle() const;

    void OnStart() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnUpdate() override;

private:
    void SetRates(float backwardRate, float wheelRate);

    std::vector<Ref<ParticleSystem>> _backwardParticles;
    std::vector<Ref<ParticleSystem>> _wheelParticles;
    std::vector<Ref<SceneObject>> _wheels;
    Ref<SceneObject> _steeringWheel;
    Ref<CharacterControll> _character;
};

}  // namespace mf
