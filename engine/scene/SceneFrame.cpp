/*
 * Runs a scene's frame by calling component hooks and system phases in a set order, and keeps the
 * lists that decide which components get which hook. A component first waits in a pending queue;
 * the start phase marks it started and enters it in the lists its type asks for, after which
 * disabling takes it out and enabling puts it back. Each component stores its slot in every list,
 * so leaving is one direct write of null, and the gaps are closed before a later pass.
 */
#include "engine/scene/SceneFrame.h"

#include <algorithm>

#include "engine/scene/Component.h"
#include "engine/scene/Scene.h"

namespace mf {

namespace {

enum ListIndex { LIST_UPDATE = 0, LIST_AFTER_UPDATE = 1, LIST_FIXED_STEP = 2 };
constexpr uint32_t LIST_HOOKS[3] = {HOOK_UPDATE, HOOK_AFTER_UPDATE, HOOK_FIXED_STEP};

bool EarlierStage(const Component* a, const Component* b) { return a->Type().Stage < b->Type().Stage; }

}  // namespace

SceneFrame::SceneFrame(Scene& scene) : _scene(scene) {
    // Room for what play adds and drops all the time, so steady frames allocate nothing.
    _pendingStart.reserve(256);
    _startBatch.reserve(256);
}

void SceneFrame::AddToList(int list, Component& c) {
    if (c._slots[list] >= 0) return;
    HookList& l = _lists[list];
    if (!l.Entries.empty()) {
        Component* last = nullptr;
        // Only the last live entry needs comparing, since the entries before it are in order
        // unless the flag is already set. With stages 0 and 5 listed, adding stage 3 sets
        // Unsorted, while adding another 5 does not.
        for (size_t i = l.Entries.size(); i-- > 0 && !last;) last = l.Entries[i];
        if (last && EarlierStage(&c, last)) l.Unsorted = true;
    }
    c._slots[list] = static_cast<int>(l.Entries.size());
    l.Entries.push_back(&c);
}

void SceneFrame::RemoveFromList(int list, Component& c) {
    int slot = c._slots[list];
    if (slot < 0) return;
    // Erasing here would shift entries under a running pass and make the slots stored in other
    // components wrong.
    _lists[list].Entries[slot] = nullptr;
    _lists[list].Holes++;
    c._slots[list] = -1;
}

void SceneFrame::Tidy(int list) {
    HookList& l = _lists[list];
    if (l.Iterating > 0 || (l.Holes == 0 && !l.Unsorted)) return;
    if (l.Holes > 0) {
        // Holes must go before the sort, because EarlierStage reads through both pointers.
        l.Entries.erase(std::remove(l.Entries.begin(), l.Entries.end(), nullptr), l.Entries.end());
        l.Holes = 0;
    }
    if (l.Unsorted) {
        std::stable_sort(l.Entries.begin(), l.Entries.end(), EarlierStage);
        l.Unsorted = false;
    }
    for (size_t i = 0; i < l.Entries.size(); ++i) l.Entries[i]->_slots[list] = static_cast<int>(i);
}

template <class F>
void SceneFrame::ForEachIn(int list, F&& call) {
    Tidy(list);
    HookList& l = _lists[list];
    l.Iterating++;
    // The count is taken before the first call, so entries appended by a hook wait for the next
    // pass. Access by index stays valid when such an append reallocates the vector.
    size_t n = l.Entries.size();
    for (size_t i = 0; i < n; ++i)
        if (Component* c = l.Entries[i]) call(*c);
    l.Iterating--;
}

void SceneFrame::Enabled(Component& c) {
    if (!c._started) {
        if (!c._pendingStart) {
            c._pendingStart = true;
            _pendingStart.push_back(&c);
        }
        return;
    }
    uint32_t hooks = c.Type().Hooks;
    for (int list = 0; list < 3; ++list)
        if (hooks & LIST_HOOKS[list]) AddToList(list, c);
}

void SceneFrame::Disabled(Component& c) {
    for (int list = 0; list < 3; ++list) RemoveFromList(list, c);
}

void SceneFrame::Forget(Component& c) {
    if (c._pendingStart) {
        std::erase(_pendingStart, &c);
        c._pendingStart = false;
    }
    Disabled(c);
}

void SceneFrame::StartPhase() {
    while (!_pendingStart.empty()) {
        _startBatch.clear();
        // Components enabled by an OnStart go into the emptied queue and form the next batch, so
        // stage order holds within a batch, not across batches.
        _startBatch.swap(_pendingStart);
        std::stable_sort(_startBatch.begin(), _startBatch.end(), EarlierStage);
        for (Component* c : _startBatch) {
            c->_pendingStart = false;
            if (c->_started || c->_destroyed || !c->IsActiveAndEnabled()) continue;
            c->_started = true;
            uint32_t hooks = c->Type().Hooks;
            // The lists are joined before OnStart, so a component that disables itself there is
            // taken out again.
            for (int list = 0; list < 3; ++list)
                if (hooks & LIST_HOOKS[list]) AddToList(list, *c);
            c->OnStart();
        }
    }
    _startBatch.clear();
}

void SceneFrame::Run(float realSeconds) {
    Time& time = _scene.GetTime();
    time.BeginFrame(realSeconds);
    _scene.Systems().BeginFrame();
    StartPhase();
    _fixedAccumulator += time.FrameTime;
    const double step = time.FixedFrameTime;
    int steps = 0;
    // With a step of 0.02 and 0.05 accumulated, two steps run and 0.01 carries over. The small
    // tolerance keeps rounding from delaying a step that is due.
    while (_fixedAccumulator + 1e-7 >= step && steps < MAX_FIXED_STEPS_PER_FRAME) {
        FixedStep();
        _fixedAccumulator -= step;
        ++steps;
    }
    // Under overload the game slows down rather than spiralling into ever more physics steps.
    if (steps == MAX_FIXED_STEPS_PER_FRAME) _fixedAccumulator = std::min(_fixedAccumulator, step);
    Update();
    Routines();
    _scene.Systems().Animate();
    AfterUpdate();
    _scene.Systems().Render();
    End();
}

void SceneFrame::FixedStep() {
    // During physics steps the frame time reads as the fixed step, so step code can use either.
    Time& time = _scene.GetTime();
    float frameDelta = time.FrameTime;
    time.FrameTime = time.FixedFrameTime;
    time.FixedTime += time.FixedFrameTime;
    ForEachIn(LIST_FIXED_STEP, [](Component& c) { c.OnFixedStep(); });
    _scene.Systems().FixedStep(time.FixedFrameTime);
    time.FrameTime = frameDelta;
}

void SceneFrame::Update() {
    ForEachIn(LIST_UPDATE, [](Component& c) { c.OnUpdate(); });
}

void SceneFrame::Routines() { _scene.StepDueRoutines(); }

void SceneFrame::AfterUpdate() {
    ForEachIn(LIST_AFTER_UPDATE, [](Component& c) { c.OnAfterUpdate(); });
    // Everything that moves the listener has moved by now.
    _scene.RefreshListener();
}

void SceneFrame::End() {
    _scene.DestroyMarked();
    _scene.Systems().EndFrame();
}

}  // namespace mf
