#include "app/FramePhaseClock.h"

#include <algorithm>
#include <memory>

#include "engine/scene/Scene.h"

namespace mf {

namespace {
double Ms(FramePhaseClock::Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }
}  // namespace

// Systems run in the order they were added: the opening mark sees each physics step start and the
// drawing begin; the closing mark sees each step end and the animation done.
class FramePhaseClock::Mark : public SceneSystem {
public:
    Mark(FramePhaseClock& clock, bool opening) : _clock(clock), _opening(opening) {}

    void FixedStep(float) override {
        if (_opening)
            _clock._stepStart = Clock::now();
        else
            _clock._physicsMs += Ms(Clock::now() - _clock._stepStart);
    }
    void Animate() override {
        if (!_opening) _clock._animated = Clock::now();
    }
    void Render() override {
        if (_opening) _clock._renderStart = Clock::now();
    }

private:
    FramePhaseClock& _clock;
    bool _opening;
};

void FramePhaseClock::InstallOpeningMark(Scene& scene) { scene.Systems().Add<Mark>(*this, true); }

void FramePhaseClock::InstallClosingMark(Scene& scene) { scene.Systems().Add<Mark>(*this, false); }

void FramePhaseClock::FrameStarted(Clock::time_point now) {
    _frameStart = now;
    _physicsMs = 0;
}

void FramePhaseClock::InputDone() {
    _inputDone = Clock::now();
    // Marks the frame does not reach leave their phases empty.
    _animated = _renderStart = _inputDone;
}

void FramePhaseClock::SceneDone() { _sceneDone = Clock::now(); }

FramePhases FramePhaseClock::FrameEnded() {
    const Clock::time_point end = Clock::now();
    const Clock::time_point animated = std::max(_animated, _inputDone);
    const Clock::time_point renderStart = std::clamp(_renderStart, animated, _sceneDone);
    FramePhases p;
    p.InputMs = Ms(_inputDone - _frameStart);
    p.PhysicsMs = _physicsMs;
    p.UpdateMs = std::max(0.0, Ms(animated - _inputDone) - _physicsMs);
    p.AfterUpdateMs = Ms(renderStart - animated);
    p.RenderMs = Ms(_sceneDone - renderStart);
    p.PresentMs = Ms(end - _sceneDone);
    return p;
}

}  // namespace mf
