// The component hooks of a frame's phases: who starts in the next start phase, and who takes the
// fixed-step, update and after-update hooks. Each phase runs stage by stage (TypeBuilder::Stage),
// in scene order within a stage. The lists are tidied before a pass and never during one, so hooks
// may enable, disable and destroy components freely; a component enabled during a pass joins the
// next one.
#pragma once

#include <vector>

namespace mf {

class Component;

class FrameHooks {
public:
    FrameHooks();

    // The component became enabled on an active object: it starts in the next start phase, or, once
    // started, takes its hooks again.
    void Enabled(Component& c);
    // It stopped being so: it leaves the hook lists (a pending start stays pending).
    void Disabled(Component& c);
    // It is being destroyed: it leaves the hook lists and will not start.
    void Forget(Component& c);

    // Starts what became active and enabled since the last start phase, in stage order; starts that
    // enable more components start those too.
    void RunStarts();
    void RunFixedSteps();
    void RunUpdates();
    void RunAfterUpdates();

private:
    struct HookList {
        std::vector<Component*> Entries;
        int Holes = 0;
        bool Unsorted = false;
        int Iterating = 0;
    };

    void AddToList(int list, Component& c);
    void RemoveFromList(int list, Component& c);
    void Tidy(int list);
    template <class F>
    void ForEachIn(int list, F&& call);

    HookList _lists[3];  // update, after-update, fixed step
    std::vector<Component*> _pendingStart;
    std::vector<Component*> _startBatch;
};

}  // namespace mf
