// A scene's frame, phase by phase: the frame loop driver calls Run once a frame, and tests may drive
// single phases. One frame, in order:
//   systems' frame start -> start phase -> fixed steps (component hooks, then systems) -> updates ->
//   routines and delayed calls -> animation systems -> late updates (then the listener follows) ->
//   render systems -> end of frame (destruction, then the systems' frame end).
//
// It also keeps the component hooks of the phases: who starts in the next start phase, and who
// takes the fixed-step, update and after-update hooks. Each phase runs stage by stage
// (TypeBuilder::Stage), in scene order within a stage. The lists are tidied before a pass and never
// during one, so hooks may enable, disable and destroy components freely; a component enabled during
// a pass joins the next one.
#pragma once

#include <vector>

namespace mf {

class Component;
class Scene;

class SceneFrame {
public:
    static constexpr int MAX_FIXED_STEPS_PER_FRAME = 8;

    explicit SceneFrame(Scene& scene);

    // One whole frame of `realSeconds` of wall time.
    void Run(float realSeconds);

    // The phases, for code that drives a scene by hand.
    // Starts what became active and enabled since the last start phase, in stage order; starts that
    // enable more components start those too.
    void StartPhase();
    // One physics step: the components' fixed-step hooks, then the systems'. Meanwhile the frame
    // time reads as the fixed step.
    void FixedStep();
    void Update();
    // Routines due this frame, then delayed calls that are due.
    void Routines();
    // The late updates; then the listener takes its object's pose.
    void AfterUpdate();
    // Destroys what was marked for destruction (with its hooks), then the systems' frame end.
    void End();

private:
    friend class Scene;

    struct HookList {
        std::vector<Component*> Entries;
        int Holes = 0;
        bool Unsorted = false;
        int Iterating = 0;
    };

    // Bookkeeping, from the scene.
    // The component became enabled on an active object: it starts in the next start phase, or, once
    // started, takes its hooks again.
    void Enabled(Component& c);
    // It stopped being so: it leaves the hook lists (a pending start stays pending).
    void Disabled(Component& c);
    // It is being destroyed: it leaves the hook lists and will not start.
    void Forget(Component& c);

    void AddToList(int list, Component& c);
    void RemoveFromList(int list, Component& c);
    void Tidy(int list);
    template <class F>
    void ForEachIn(int list, F&& call);

    Scene& _scene;
    double _fixedAccumulator = 0;
    HookList _lists[3];  // update, after-update, fixed step
    std::vector<Component*> _pendingStart;
    std::vector<Component*> _startBatch;
};

}  // namespace mf
