// The saw bonus: three flying saws thrown out from the bonus point, 120 degrees apart. Activate is
// bound in scene data (the bonus button); nothing in code calls it.
#pragma once

#include <memory>

#include "engine/scene/Component.h"
#include "engine/scene/ObjectTemplate.h"

namespace mf {

class SawBonus : public Component {
    MF_TYPE(SawBonus)
public:
    void Activate();

    // Bonuses started since the scene loaded, for run reports.
    int ActivationCount() const { return _activations; }

private:
    std::shared_ptr<ObjectTemplate> _sawPrefab;
    int _activations = 0;
};

// A flying saw: forward at a constant speed while turning steadily about its own up axis, so it runs
// on a circle of radius speed / turn rate (in radians); it removes itself after its lifetime.
class FlyingSaw : public Component {
    MF_TYPE(FlyingSaw)
public:
    // The radius of the circle a saw runs on (infinite when it does not turn).
    static float CircleRadius(float speed, float degreesPerSecond);

    void OnUpdate() override;

    float Age() const { return _time; }

private:
    float _speed = 10;
    float _angularSpeed = 1;  // degrees per second
    float _lifeTime = 10;
    float _time = 0;
};

}  // namespace mf
