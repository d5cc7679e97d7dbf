// A star that pops out of a cut obstacle: it launches itself up and a little forward, keeps its
// visual spinning, and after a short random pause flies into the HUD's star counter, where it adds
// one to the star total and is destroyed. The flight chases a point that slides across the screen
// from the right edge to the counter, projected onto the horizontal plane at the star's height.
#pragma once

#include <memory>

#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "game/core/GameEvent.h"
#include "game/core/Layers.h"

namespace mf {

class Camera;
class PhysicsBody;
class SceneObject;

class FlyingStar : public Component {
    MF_TYPE(FlyingStar)
public:
    // The visual is drawn on this layer while it flies to the counter.
    static constexpr int FLIGHT_LAYER = GameLayers::COLLECTABLES;
    static constexpr float FLIGHT_TIME = 1.0f;
    static constexpr float MIN_PAUSE = 0.7f;
    static constexpr float EXTRA_PAUSE = 0.5f;

    void OnStart() override;
    void OnUpdate() override;

private:
    Routine FlyToCounter();

    std::shared_ptr<VoidEvent> _collect;  // carried, never raised: the star total announces it
    float _force = 2;
    float _rotationSpeed = 1;  // degrees per second
    Ref<PhysicsBody> _rigidbody;
    Ref<Camera> _mainCamera;
    Ref<SceneObject> _star;  // the visual: the first child
};

}  // namespace mf
