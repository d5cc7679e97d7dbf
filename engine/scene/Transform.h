// Placement of a scene object: local position, rotation and scale relative to its parent, with the
// world placement derived on demand and cached until something up the chain moves.
#pragma once

#include <cstdint>

#include "engine/core/Math.h"

namespace mf {

class SceneObject;

class Transform {
public:
    explicit Transform(SceneObject& owner) : _owner(owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    Vec3 LocalPosition() const { return _localPosition; }
    Quat LocalRotation() const { return _localRotation; }
    Vec3 LocalScale() const { return _localScale; }
    void SetLocalPosition(Vec3 p);
    void SetLocalRotation(Quat r);
    void SetLocalScale(Vec3 s);
    void SetLocalPositionAndRotation(Vec3 p, Quat r);

    Vec3 Position() const;
    Quat Rotation() const;
    // World scale as the product of the local scales up the chain (exact without skewing rotations).
    Vec3 WorldScale() const;
    void SetPosition(Vec3 p);
    void SetRotation(Quat r);
    void SetPositionAndRotation(Vec3 p, Quat r);
    void Translate(Vec3 worldOffset) { SetPosition(Position() + worldOffset); }

    Vec3 Forward() const { return Rotation() * Vec3::Forward(); }
    Vec3 Up() const { return Rotation() * Vec3::Up(); }
    Vec3 Right() const { return Rotation() * Vec3::Right(); }

    Vec3 PointToWorld(Vec3 local) const;
    Vec3 PointToLocal(Vec3 world) const;
    // Directions rotate only; vectors also scale.
    Vec3 DirectionToWorld(Vec3 local) const { return Rotation() * local; }
    Vec3 DirectionToLocal(Vec3 world) const { return Rotation().Inverse() * world; }
    Vec3 TransformVector(Vec3 local) const { return Rotation() * Scale(WorldScale(), local); }
    const Mat4& LocalToWorld() const;
    Mat4 WorldToLocal() const { return LocalToWorld().Inverse(); }

    // Grows every time the world placement of this object changes (also when an ancestor moves), so
    // systems that mirror placements (physics) can tell what moved.
    uint32_t Version() const { return _version; }

    // Called by the hierarchy when the parent changes.
    void MarkDirty();

private:
    void Refresh() const;
    const Transform* ParentTransform() const;

    SceneObject& _owner;
    Vec3 _localPosition;
    Quat _localRotation;
    Vec3 _localScale = Vec3::One();

    mutable bool _dirty = true;
    mutable Vec3 _position;
    mutable Quat _rotation;
    mutable Vec3 _scale = Vec3::One();
    mutable Mat4 _localToWorld;
    uint32_t _version = 0;
};

}  // namespace mf
