/*
 * Ties a collider component to the scene's physics world and computes the world-space box of its
 * shape. OnEnable looks up the world and registers the collider, setters report changes while it
 * has a slot, and OnDisable or the destructor takes it out. Bounds needs no slot: it works from
 * Shape and the transform through ShapeBounds.
 */
#include "engine/physics/Collider.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/SceneObject.h"

namespace mf {

MF_REFLECT(Collider) { t.Field<&Collider::_isTrigger>("IsTrigger"); }

// The subclass part is already destroyed here, so RemoveCollider must not reach the pure virtual
// Shape.
Collider::~Collider() {
    if (_slot && _world) _world->_impl->RemoveCollider(*this);
}

void Collider::OnEnable() {
    _world = &GetScene().Systems().Get<PhysicsWorld>();
    _world->_impl->AddCollider(*this);
}

void Collider::OnDisable() {
    if (_slot && _world) _world->_impl->RemoveCollider(*this);
}

void Collider::SetIsTrigger(bool isTrigger) {
    if (_isTrigger == isTrigger) return;
    _isTrigger = isTrigger;
    if (_slot && _world) _world->_impl->ColliderChanged(*this);
}

void Collider::ShapeChanged() {
    if (_slot && _world) _world->_impl->ColliderChanged(*this);
}

int Collider::Layer() const { return GetObject().Layer(); }

// The slot holds the body found for it; without a slot the hierarchy is searched on each call.
PhysicsBody* Collider::AttachedBody() const {
    if (_slot) return _slot->Attached;
    return GetObject().GetComponentInParent<PhysicsBody>();
}

Box3 Collider::Bounds() const {
    const Transform& t = GetTransform();
    if (!IsActiveAndEnabled()) return {t.Position(), Vec3()};
    return ShapeBounds(Shape(), t.Position(), t.Rotation(), t.WorldScale());
}

namespace {

using physics_detail::Abs;

// Extents of a box with the given half sizes along the rotated axes.
Vec3 RotatedExtents(Quat rotation, Vec3 half) {
    // Summing the absolute axes gives the reach along each world axis: half sizes (1, 2, 3) turned
    // 90 degrees about y give (3, 2, 1).
    Vec3 ax = Abs(rotation * Vec3::Right()), ay = Abs(rotation * Vec3::Up()), az = Abs(rotation * Vec3::Forward());
    return ax * half.x + ay * half.y + az * half.z;
}

}  // namespace

Box3 ShapeBounds(const ColliderShape& s, Vec3 position, Quat rotation, Vec3 scale) {
    const Vec3 a = Abs(scale);
    // The centre takes the signed scale, so mirroring moves it to the other side, while sizes use
    // the absolute scale `a`.
    const Vec3 center = position + rotation * Scale(scale, s.Center);
    switch (s.Type) {
        case ColliderShape::Kind::Box: return {center, RotatedExtents(rotation, Scale(a, Abs(s.Size)) * 0.5f)};
        case ColliderShape::Kind::Sphere: {
            float r = std::fabs(s.Radius) * std::max({a.x, a.y, a.z});
            return {center, {r, r, r}};
        }
        // The larger scale across the axis sets the radius. Unscaled, height 2 and radius 0.5
        // leave a half line of 0.5; height 0.5 would give -0.25, which is clamped to 0, a ball.
        case ColliderShape::Kind::Capsule: {
            int axis = ClampInt(s.Direction, 0, 2);
            float r = std::fabs(s.Radius) * std::max(a[(axis + 1) % 3], a[(axis + 2) % 3]);
            float halfLine = std::max(0.0f, std::fabs(s.Height) * a[axis] * 0.5f - r);
            Vec3 local;
            local[axis] = 1.0f;
            Vec3 dir = Abs(rotation * local);
            return {center, dir * halfLine + Vec3(r, r, r)};
        }
        // Rotation moves the centre but never tilts the extents.
        case ColliderShape::Kind::UprightCapsule: {
            float r = std::fabs(s.Radius) * std::max(a.x, a.z);
            float halfLine = std::max(0.0f, std::fabs(s.Height) * a.y * 0.5f - r);
            return {center, {r, halfLine + r, r}};
        }
        case ColliderShape::Kind::ConvexHull: {
            if (!s.Points || s.Points->empty()) return {position, Vec3()};
            // Starting from a real point keeps the origin out of the box unless the hull reaches
            // it. Center is not applied to hull points.
            Vec3 first = position + rotation * Scale(scale, s.Points->front());
            Vec3 mn = first, mx = first;
            for (Vec3 p : *s.Points) {
                Vec3 w = position + rotation * Scale(scale, p);
                mn = Min(mn, w);
                mx = Max(mx, w);
            }
            return Box3::FromMinMax(mn, mx);
        }
    }
    return {position, Vec3()};
}

}  // namespace mf
