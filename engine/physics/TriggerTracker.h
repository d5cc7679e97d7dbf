// Private to engine/physics: remembers which trigger pairs overlap from one physics step to the next
// and turns that into enter / stay / leave callbacks.
//
// The world fills Found() after each step; Update() then delivers the callbacks. Callbacks may switch
// colliders off (Remove, which delivers their leaves at once), so the tracked pairs are only marked
// dead while callbacks run and are compacted at the next Update. Nothing here allocates once the
// vectors have grown to the number of pairs.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/scene/Ref.h"

namespace mf {

class Collider;

namespace physics_detail {

struct FoundPair {
    uint64_t Key;  // trigger's serial number in the high half, the other collider's in the low half
    Collider* Trigger;
    Collider* Other;
    bool operator<(const FoundPair& o) const { return Key < o.Key; }
};

class TriggerTracker {
public:
    std::vector<FoundPair>& Found() { return _found; }
    void Update();
    // The collider is leaving the world: its pairs leave now.
    void Remove(const Collider& collider);
    int PairCount() const;

private:
    struct Pair {
        uint64_t Key = 0;
        Ref<Collider> Trigger;
        Ref<Collider> Other;
        bool Found = false;
        bool Alive = true;
        bool TriggerEntered = false;
        bool OtherEntered = false;
    };
    void Leave(Pair& p);

    std::vector<FoundPair> _found;
    std::vector<Pair> _pairs;  // sorted by key
    std::vector<Pair> _merged;
};

}  // namespace physics_detail
}  // namespace mf
