// A cuttable obstacle (a fence segment, a pot, a log): a trigger volume and one loose part. When
// something enters the trigger the part is knocked into the air, the obstacle's star is released, the
// saw-shrink and cut channels are raised, and two seconds later the part sinks below the ground. It
// stays cut until the field set-up re-arms it with Restore.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/scene/Component.h"
#include "engine/scene/ObjectTemplate.h"
#include "engine/scene/SceneObject.h"
#include "game/core/GameEvent.h"

namespace mf {

enum class InteructionType : int32_t { Fence = 0, Other = 1 };

class CutInteruction : public Component {
    MF_TYPE(CutInteruction)
public:
    // "Type" in scene data. The C++ name differs because Type() is every component's type description.
    InteructionType ObstacleType = InteructionType::Fence;

    // Binds the trigger and the loose part, records the part's rest pose and makes the hidden star.
    void Setup();
    // Puts the loose part back to its rest pose, makes a new hidden star if the old one is gone and
    // switches the trigger on.
    void Restore();
    void DisableCollider();
    void EnableCollider();

    // For tests and diagnostics.
    SceneObject* Star() const { return _star.Get(); }
    bool ColliderOn() const;

private:
    void InstantiateStar();

    std::shared_ptr<ObjectTemplate> _starPrefab;
    std::shared_ptr<VoidEvent> _sawShrink;
    std::shared_ptr<VoidEvent> _cut;
    float _force = 10;
    float posValue = 0.05f;
    float rotValue = 0.5f;
    Vec3 _initialPosition;
    Quat _initialRotation{0, 0, 0, 0};
    // The star instance, a hidden child of the obstacle until the cut (its root carries the star's
    // flight component once stars exist).
    Ref<SceneObject> _star;
};

}  // namespace mf
