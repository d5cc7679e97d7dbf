// A crate: a breakable box. The first collider to enter its trigger crushes it: the crate releases
// its entities on headings spread evenly round the vertical from a random start, swaps itself for its
// prepared explosion (an inactive child that bursts when switched on), raises the saw-shrink and the
// crush channels and destroys itself.
#pragma once

#include <memory>

#include "engine/physics/Collider.h"
#include "engine/scene/Component.h"
#include "engine/scene/ObjectTemplate.h"
#include "engine/scene/SceneObject.h"
#include "game/core/GameEvent.h"

namespace mf {

class CrateInteruction : public Component {
    MF_TYPE(CrateInteruction)
public:
    // The crush. The crate does not look at what entered: physics layers decide what can.
    void OnTriggerEnter(Collider& other) override;

private:
    std::shared_ptr<VoidEvent> _crush;
    std::shared_ptr<VoidEvent> _sawShrink;
    std::shared_ptr<ObjectTemplate> _entityPrefab;
    int _entityCount = 8;
    Ref<SceneObject> _crateExplosion;
};

// The burst of a crushed crate: when it first becomes active it throws every piece below it up and
// away from its centre with a little spin, and removes itself two seconds later.
class CrateExplosion : public Component {
    MF_TYPE(CrateExplosion)
public:
    static constexpr float LIFE_TIME = 2.0f;

    void OnStart() override;

private:
    // Throws the pieces below `o`, walking the hierarchy in place so a burst allocates nothing.
    void Burst(SceneObject& o, Vec3 centre);
    Routine RemoveLater();

    float _force = 30;
    float _torqueForce = 30;
};

}  // namespace mf
