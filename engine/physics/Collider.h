// The base of every collider: a shape attached to a scene object, placed by the object's transform
// and scaled by its world scale. A collider is switched on while its component is enabled on an
// active object. Its physics layer is its object's layer.
//
// A collider on an object with a PhysicsBody, or below one in the hierarchy, is part of that body;
// without a body it is static scenery that follows its transform when code moves it. A trigger
// collider never pushes anything: it reports overlaps instead, through OnTriggerEnter / Stay / Leave
// on the components of both objects (see PhysicsWorld.h for the rules).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace mf {

class PhysicsWorld;
class PhysicsBody;
namespace physics_detail {
struct ColliderSlot;
}

// What a collider looks like, in its object's frame before the object's scale.
struct ColliderShape {
    enum class Kind { Box, Sphere, Capsule, ConvexHull, UprightCapsule };
    Kind Type = Kind::Box;
    Vec3 Center;
    Vec3 Size = Vec3::One();                    // Box
    float Radius = 0.5f;                        // Sphere, Capsule, UprightCapsule
    float Height = 2.0f;                        // Capsule, UprightCapsule: end to end, caps included
    int Direction = 1;                          // Capsule: axis 0 = x, 1 = y, 2 = z
    const std::vector<Vec3>* Points = nullptr;  // ConvexHull, in the object's frame
};

class Collider : public Component {
    MF_TYPE(Collider)
public:
    ~Collider() override;

    bool IsTrigger() const { return _isTrigger; }
    void SetIsTrigger(bool isTrigger);

    // World-space box around the shape at the object's current placement; an empty box at the
    // object's position while the collider is switched off.
    Box3 Bounds() const;
    // The body this collider belongs to (its own object's or the nearest one above), if any.
    PhysicsBody* AttachedBody() const;
    int Layer() const;
    // True while the collider takes part in the physics world.
    bool InWorld() const { return _slot != nullptr; }

    virtual ColliderShape Shape() const = 0;

    void OnEnable() override;
    void OnDisable() override;

protected:
    // Subclasses call this after a setter changed the shape.
    void ShapeChanged();

private:
    friend class PhysicsWorld;
    friend class CharacterMover;

    bool _isTrigger = false;
    PhysicsWorld* _world = nullptr;
    physics_detail::ColliderSlot* _slot = nullptr;
};

// The world-space box of `shape` on an object with the given placement.
Box3 ShapeBounds(const ColliderShape& shape, Vec3 position, Quat rotation, Vec3 scale);

}  // namespace mf
