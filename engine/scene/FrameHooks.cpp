/*
 * Queues components for their first start and then calls their per-frame hooks from three lists,
 * one per phase. A component waits in the pending queue until RunStarts puts it in the lists its
 * type's hook bits select. Each component stores its own slot per list, so leaving a list is a
 * constant-time write of null, and Tidy later closes the holes and restores stage order.
 */
#include "engine/scene/FrameHooks.h"

#include <algorithm>

#include "engine/scene/Component.h"

namespace mf {

namespace {

enum ListIndex { LIST_UPDATE = 0, LIST_AFTER_UPDATE = 1, LIST_FIXED_STEP = 2 };
constexpr uint32_t LIST_HOOKS[3] = {HOOK_UPDATE, HOOK_AFTER_UPDATE, HOOK_FIXED_STEP};

bool EarlierStage(const Component* a, const Component* b) { return a->Type().Stage < b->Type().Stage; }

}  // namespace

FrameHooks::FrameHooks() {
    // Room for what play adds and drops all the time, so steady frames allocate nothing.
    _pendingStart.reserve(256);
    _startBatch.reserve(256);
}

void FrameHooks::AddToList(int list, Component& c) {
    if (c._slots[list] >= 0) return;
    HookList& l = _lists[list];
    // Comparing with the last live entry is enough: appending stage 1 after stages 0, 2 sets
    // Unsorted, while stage 2 or 3 keeps the order.
    if (!l.Entries.empty()) {
        Component* last = nullptr;
        for (size_t i = l.Entries.size(); i-- > 0 && !last;) last = l.Entries[i];
        if (last && EarlierStage(&c, last)) l.Unsorted = true;
    }
    c._slots[list] = static_cast<int>(l.Entries.size());
    l.Entries.push_back(&c);
}

void FrameHooks::RemoveFromList(int list, Component& c) {
    int slot = c._slots[list];
    if (slot < 0) return;
    // Erasing here would shift entries under a running pass and make the other components' slots
    // wrong.
    _lists[list].Entries[slot] = nullptr;
    _lists[list].Holes++;
    c._slots[list] = -1;
}

void FrameHooks::Tidy(int list) {
    HookList& l = _lists[list];
    if (l.Iterating > 0 || (l.Holes == 0 && !l.Unsorted)) return;
    if (l.Holes > 0) {
        l.Entries.erase(std::remove(l.Entries.begin(), l.Entries.end(), nullptr), l.Entries.end());
        l.Holes = 0;
    }
    if (l.Unsorted) {
        // Stable, so components of equal stage keep the order in which they joined.
        std::stable_sort(l.Entries.begin(), l.Entries.end(), EarlierStage);
        l.Unsorted = false;
    }
    for (size_t i = 0; i < l.Entries.size(); ++i) l.Entries[i]->_slots[list] = static_cast<int>(i);
}

template <class F>
void FrameHooks::ForEachIn(int list, F&& call) {
    Tidy(list);
    HookList& l = _lists[list];
    l.Iterating++;
    // Hooks may append and reallocate Entries, so the loop indexes up to the old size and
    // newcomers wait for the next pass.
    size_t n = l.Entries.size();
    for (size_t i = 0; i < n; ++i)
        if (Component* c = l.Entries[i]) call(*c);
    l.Iterating--;
}

void FrameHooks::Enabled(Component& c) {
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

void FrameHooks::Disabled(Component& c) {
    for (int list = 0; list < 3; ++list) RemoveFromList(list, c);
}

void FrameHooks::Forget(Component& c) {
    if (c._pendingStart) {
        std::erase(_pendingStart, &c);
        c._pendingStart = false;
    }
    Disabled(c);
}

void FrameHooks::RunStarts() {
    while (!_pendingStart.empty()) {
        _startBatch.clear();
        _startBatch.swap(_pendingStart);
        std::stable_sort(_startBatch.begin(), _startBatch.end(), EarlierStage);
        for (Component* c : _startBatch) {
            c->_pendingStart = false;
            // A component disabled before its turn is dropped with its flag cleared, so enabling
            // it again queues it anew.
            if (c->_started || c->_destroyed || !c->IsActiveAndEnabled()) continue;
            c->_started = true;
            uint32_t hooks = c->Type().Hooks;
            // Joins the lists before OnStart, so that an OnStart that disables the component also
            // takes it out again.
            for (int list = 0; list < 3; ++list)
                if (hooks & LIST_HOOKS[list]) AddToList(list, *c);
            c->OnStart();
        }
    }
    _startBatch.clear();
}

void FrameHooks::RunFixedSteps() {
    ForEachIn(LIST_FIXED_STEP, [](Component& c) { c.OnFixedStep(); });
}

void FrameHooks::RunUpdates() {
    ForEachIn(LIST_UPDATE, [](Component& c) { c.OnUpdate(); });
}

void FrameHooks::RunAfterUpdates() {
    ForEachIn(LIST_AFTER_UPDATE, [](Component& c) { c.OnAfterUpdate(); });
}

}  // namespace mf
