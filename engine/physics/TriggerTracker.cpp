#include "engine/physics/TriggerTracker.h"

#include <algorithm>

#include "engine/physics/Collider.h"
#include "engine/scene/SceneObject.h"

namespace mf::physics_detail {

namespace {

enum class Event { Enter, Stay, Leave };

// Calls the hook on every enabled component of `self`'s object that has trigger hooks. The pair's own
// handles tell whether a callback took either collider away.
void Send(Event event, const Ref<Collider>& self, const Ref<Collider>& other) {
    SceneObject& object = self->GetObject();
    // Most objects in a lasting overlap (grass volumes, plates, fences) only care about its ends.
    const uint32_t wanted = event == Event::Stay ? HOOK_TRIGGER_STAY : HOOK_TRIGGER;
    if (!(object.ComponentHooks() & wanted)) return;
    Collider& otherCollider = *other;
    for (int i = 0; i < object.ComponentCount(); ++i) {
        Component* c = object.ComponentAt(i);
        if (!(c->Type().Hooks & wanted) || !c->IsActiveAndEnabled()) continue;
        switch (event) {
            case Event::Enter: c->OnTriggerEnter(otherCollider); break;
            case Event::Stay: c->OnTriggerStay(otherCollider); break;
            case Event::Leave: c->OnTriggerLeave(otherCollider); break;
        }
        // A callback that unloads the scene takes the colliders with it.
        if (!self || !other) return;
    }
}

}  // namespace

void TriggerTracker::Leave(Pair& p) {
    p.Alive = false;
    if (!p.Trigger || !p.Other) return;
    if (p.TriggerEntered) Send(Event::Leave, p.Trigger, p.Other);
    if (p.OtherEntered && p.Trigger && p.Other) Send(Event::Leave, p.Other, p.Trigger);
}

void TriggerTracker::Update() {
    std::sort(_found.begin(), _found.end());
    _found.erase(std::unique(_found.begin(), _found.end(),
                             [](const FoundPair& a, const FoundPair& b) { return a.Key == b.Key; }),
                 _found.end());

    // Merge last step's pairs with this step's overlaps; both lists are sorted by key.
    _merged.clear();
    size_t i = 0, j = 0;
    while (i < _pairs.size() || j < _found.size()) {
        if (i < _pairs.size() && !_pairs[i].Alive) {
            ++i;
            continue;
        }
        if (j >= _found.size() || (i < _pairs.size() && _pairs[i].Key < _found[j].Key)) {
            _merged.push_back(std::move(_pairs[i++]));
            _merged.back().Found = false;
        } else if (i >= _pairs.size() || _found[j].Key < _pairs[i].Key) {
            Pair p;
            p.Key = _found[j].Key;
            p.Trigger = _found[j].Trigger;
            p.Other = _found[j].Other;
            p.Found = true;
            _merged.push_back(std::move(p));
            ++j;
        } else {
            _merged.push_back(std::move(_pairs[i++]));
            _merged.back().Found = true;
            ++j;
        }
    }
    _pairs.swap(_merged);
    _merged.clear();
    _found.clear();

    // No pair is added while callbacks run, so indices stay valid; Remove only marks pairs dead.
    for (size_t k = 0; k < _pairs.size(); ++k) {
        if (!_pairs[k].Alive) continue;
        if (!_pairs[k].Found) {
            Leave(_pairs[k]);
            continue;
        }
        Pair& p = _pairs[k];
        if (!p.Trigger || !p.Other) {
            p.Alive = false;
            continue;
        }
        bool entered = p.TriggerEntered;
        p.TriggerEntered = true;
        Send(entered ? Event::Stay : Event::Enter, p.Trigger, p.Other);
        if (!p.Alive || !p.Trigger || !p.Other) continue;
        entered = p.OtherEntered;
        p.OtherEntered = true;
        Send(entered ? Event::Stay : Event::Enter, p.Other, p.Trigger);
    }
}

void TriggerTracker::Remove(const Collider& collider) {
    for (size_t k = 0; k < _pairs.size(); ++k) {
        Pair& p = _pairs[k];
        if (!p.Alive || (p.Trigger.Get() != &collider && p.Other.Get() != &collider)) continue;
        Leave(_pairs[k]);
    }
}

int TriggerTracker::PairCount() const {
    int n = 0;
    for (const Pair& p : _pairs) n += p.Alive ? 1 : 0;
    return n;
}

}  // namespace mf::physics_detail
