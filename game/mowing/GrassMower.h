// The cutter: once a frame, once the character and the vehicle have moved, it cuts every standing blade of the current
// field that lies under a cutter collider. The collider's box picks the candidate blades by grid
// arithmetic; a short vertical ray per standing candidate then trims them to the collider's true
// shape, so a round or turned cutter cuts only what is really under it. Everything that follows
// from a cut (grass left, scraps, what the player sees, the saws' growth) reads the same blade array.
#pragma once

#include <cstdint>

#include "engine/physics/Collider.h"
#include "engine/scene/Component.h"
#include "game/core/Layers.h"

namespace mf {

class FieldData;
class PhysicsWorld;

class GrassMower : public Component {
    MF_TYPE(GrassMower)
public:
    // Cutter colliders live on this physics layer; the blade test sees nothing else.
    static constexpr int CUTTING_LAYER = GameLayers::CUTTING;
    static constexpr uint32_t CUTTING_LAYER_MASK = GameLayers::Mask(CUTTING_LAYER);
    // A blade is cut when a cutter crosses the vertical segment from this far below to this far
    // above its base.
    static constexpr float REACH = 5;

    void OnCreate() override;
    void OnUpdate() override;

    Collider* CutterCollider() const { return _collider.Get(); }

private:
    static void Mow(FieldData& field, const Box3& bounds, PhysicsWorld& physics);

    Ref<Collider> _collider;
};

}  // namespace mf
