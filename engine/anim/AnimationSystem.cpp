/*
 * Steps a list of raw Animator pointers, kept in the order they were added, with one shared frame
 * time. Removal during a pass only nulls the slot, so the loop's index and count stay valid, and
 * the list is compacted once the pass ends.
 */
#include "engine/anim/AnimationSystem.h"

#include <algorithm>

#include "engine/anim/Animator.h"

namespace mf {

void AnimationSystem::Add(Animator& animator) {
    if (std::find(_animators.begin(), _animators.end(), &animator) == _animators.end()) _animators.push_back(&animator);
}

void AnimationSystem::Remove(Animator& animator) {
    auto it = std::find(_animators.begin(), _animators.end(), &animator);
    if (it == _animators.end()) return;
    if (_animating) {
        *it = nullptr;
        _holes = true;
    } else {
        _animators.erase(it);
    }
}

int AnimationSystem::AnimatorCount() const {
    return static_cast<int>(std::count_if(_animators.begin(), _animators.end(), [](Animator* a) { return a; }));
}

void AnimationSystem::Animate() {
    const float dt = _scene.GetTime().FrameTime;
    _animating = true;
    // animators enabled during the pass start next frame
    const size_t count = _animators.size();
    // Indexing survives an Add made from inside Evaluate, whose push_back may reallocate the
    // vector.
    for (size_t i = 0; i < count; ++i)
        if (Animator* a = _animators[i]) a->Evaluate(dt);
    _animating = false;
    if (_holes) {
        _animators.erase(std::remove(_animators.begin(), _animators.end(), nullptr), _animators.end());
        _holes = false;
    }
}

}  // namespace mf
