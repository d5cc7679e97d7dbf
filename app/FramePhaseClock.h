// Where a frame's time goes, for the run report: pumping input, the scene's updates (start phase,
// per-frame updates, routines, animation), its physics steps (with their trigger callbacks), the
// after-update passes, drawing (the UI list and the renderer, then the end of the frame) and handing
// the image to the screen. The frame loop marks its own steps; inside the scene's frame two marker
// systems stand round the others (one just before the physics world, one after every other system),
// so the clock needs nothing from the scene but the order in which its systems run.
#pragma once

#include <chrono>

namespace mf {

class Scene;

// One frame, in milliseconds. Their sum is the frame's time.
struct FramePhases {
    double InputMs = 0;
    double UpdateMs = 0;
    double PhysicsMs = 0;
    double AfterUpdateMs = 0;
    double RenderMs = 0;
    double PresentMs = 0;
};

class FramePhaseClock {
public:
    using Clock = std::chrono::steady_clock;

    // Before the physics world is added to the scene.
    void InstallOpeningMark(Scene& scene);
    // Once every other system is in (after the scene has loaded, which adds some).
    void InstallClosingMark(Scene& scene);

    // The frame loop's own marks, in this order each frame.
    void FrameStarted(Clock::time_point now);
    void InputDone();
    void SceneDone();
    // The frame is on the screen: its phases.
    FramePhases FrameEnded();

private:
    class Mark;
    friend class Mark;

    Clock::time_point _frameStart, _inputDone, _stepStart, _animated, _renderStart, _sceneDone;
    double _physicsMs = 0;
};

}  // namespace mf
