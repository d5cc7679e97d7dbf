// Runs every enabled Animator of a scene once per frame in the animation phase (after routines,
// before late updates), in the order they were enabled. A scene gets one the first time an
// Animator is enabled in it.
#pragma once

#include <vector>

#include "engine/scene/Scene.h"

namespace mf {

class Animator;

class AnimationSystem : public SceneSystem {
public:
    explicit AnimationSystem(Scene& scene) : _scene(scene) {}

    void Add(Animator& animator);
    // Safe while animating (an event may switch an animator off); the slot is tidied afterwards.
    void Remove(Animator& animator);
    int AnimatorCount() const;

    void Animate() override;

private:
    Scene& _scene;
    std::vector<Animator*> _animators;
    bool _animating = false;
    bool _holes = false;
};

}  // namespace mf
