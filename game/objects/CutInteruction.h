// A cuttable obstacle (a fence segment, a pot, a log): a trigger volume and one loose part. When
// something enters the trigger the part is knocked into the air, the obstacle's star is released, the
// saw-shrink and cut channels are raised, and two seconds later the part sinks below the ground. It
// stays cut until the field set-up re-arms it with Restore.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/scene/Component.h"
#include "engine/scene/ObjectTemplate.h"
#include "engine/scene/SceneObject.h"
#include "game/core/GameEvent.h"
#include "game/field/FieldObstacle.h"

namespace mf {

enum class InteructionType : int32_t { Fence = 0, Other = 1 };

class CutInteruction : public FieldObstacle {
    MF_TYPE(CutInteruction)
public:
    // The loose part waits this long after the cut, then sinks over SINK_TIME to SINK_DEPTH.
    static constexpr float HIDE_DELAY = 2.0f;
    static constexpr float SINK_TIME = 3.0f;
    static constexpr float SINK_DEPTH = -6.0f;

    // "Type" in scene data. The C++ name differs because Type() is every component's type description.
    InteructionType ObstacleType = InteructionType::Fence;

    // Binds the trigger and the loose part, records the part's rest pose and makes the hidden star.
    void Setup() override;
    // Puts the loose part back to its rest pose, makes a new hidden star if the old one is gone and
    // switches the trigger on.
    void Restore() override;
    void DisableCollider() override;
    void EnableCollider() override;
    bool IsFence() const override { return ObstacleType == InteructionType::Fence; }

    // The cut. The obstacle does not look at what entered: physics layers decide what can.
    void OnTriggerEnter(Collider& other) override;
    std::string MissingSceneData() const override;

    // For tests and diagnostics.
    SceneObject* Star() const { return _star.Get(); }
    Collider* TriggerCollider() const { return _collider.Get(); }
    PhysicsBody* FlyingPart() const { return _flyingPart.Get(); }

private:
    void InstantiateStar();
    Routine HideFlyingPart();

    std::shared_ptr<ObjectTemplate> _starPrefab;
    std::shared_ptr<VoidEvent> _sawShrink;
    std::shared_ptr<VoidEvent> _cut;
    float _force = 10;
    float posValue = 0.05f;
    float rotValue = 0.5f;
    Ref<Collider> _collider;
    Ref<PhysicsBody> _flyingPart;
    Vec3 _initialPosition;
    Quat _initialRotation{0, 0, 0, 0};
    // The root of the star copy, a hidden child of the obstacle until the cut; its flight starts when
    // the cut activates it.
    Ref<SceneObject> _star;
};

}  // namespace mf
