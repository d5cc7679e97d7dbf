// The player's mover: an upright capsule moved by code, one displacement at a time, that slides
// along static and kinematic colliders instead of entering them. It is a collider in its own right,
// so triggers see it and dynamic bodies bump into it.
//
// Moving is sweep-and-slide on Bullet's convex sweeps rather than btKinematicCharacterController:
// every part of a move is one swept test from where the capsule is, so a fast character cannot skip
// a thin wall whatever the frame rate, and the same input always gives the same path (the Bullet
// controller keeps internal velocity state and corrects penetration over several frames).
//
// A move has three parts, as for a walking character: lift by stepOffset (so low ledges are climbed),
// slide along the horizontal part of the displacement, then come down by the lift plus any downward
// part. Colliders in the mover's own hierarchy (the saw it carries), triggers and dynamic bodies
// never stop it.
#pragma once

#include <cstdint>

#include "engine/physics/Collider.h"

namespace mf {

enum class CollisionFlags : uint32_t {
    None = 0,
    Sides = 1u << 0,
    Above = 1u << 1,
    Below = 1u << 2,
};

constexpr CollisionFlags operator|(CollisionFlags a, CollisionFlags b) {
    return static_cast<CollisionFlags>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}
constexpr CollisionFlags operator&(CollisionFlags a, CollisionFlags b) {
    return static_cast<CollisionFlags>(static_cast<uint32_t>(a) & static_cast<uint32_t>(b));
}
inline CollisionFlags& operator|=(CollisionFlags& a, CollisionFlags b) { return a = a | b; }
constexpr bool HasFlag(CollisionFlags flags, CollisionFlags flag) { return (flags & flag) != CollisionFlags::None; }

class CharacterMover : public Collider {
    MF_TYPE(CharacterMover)
public:
    // Moves the object by `displacement` (world units) at once and returns what it touched.
    CollisionFlags Move(Vec3 displacement);

    CollisionFlags Flags() const { return _flags; }
    bool IsGrounded() const { return HasFlag(_flags, CollisionFlags::Below); }
    // The distance actually covered by the last move over the frame time.
    Vec3 Velocity() const { return _velocity; }

    float Radius() const { return _radius; }
    void SetRadius(float radius);
    float Height() const { return _height; }
    void SetHeight(float height);
    Vec3 Center() const { return _center; }
    void SetCenter(Vec3 center);
    float StepOffset() const { return _stepOffset; }
    void SetStepOffset(float stepOffset) { _stepOffset = stepOffset; }
    float SkinWidth() const { return _skinWidth; }
    void SetSkinWidth(float skinWidth) { _skinWidth = skinWidth; }
    // Surfaces steeper than this (degrees from flat) count as walls.
    float SlopeLimit() const { return _slopeLimit; }
    void SetSlopeLimit(float degrees) { _slopeLimit = degrees; }

    ColliderShape Shape() const override;

private:
    float _radius = 0.5f;
    float _height = 2.0f;
    Vec3 _center;
    float _stepOffset = 0.3f;
    float _skinWidth = 0.08f;
    float _slopeLimit = 45.0f;

    CollisionFlags _flags = CollisionFlags::None;
    Vec3 _velocity;
};

}  // namespace mf
