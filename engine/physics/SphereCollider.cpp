/*
 * Describes a ball collider to the physics side and reports each change of its centre or radius
 * through ShapeChanged.
 */
#include "engine/physics/SphereCollider.h"

namespace mf {

MF_REFLECT(SphereCollider) {
    t.Base<Collider>();
    t.Field<&SphereCollider::_center>("Center");
    t.Field<&SphereCollider::_radius>("Radius");
}

void SphereCollider::SetCenter(Vec3 center) {
    _center = center;
    ShapeChanged();
}

void SphereCollider::SetRadius(float radius) {
    _radius = radius;
    ShapeChanged();
}

ColliderShape SphereCollider::Shape() const {
    ColliderShape s;
    s.Type = ColliderShape::Kind::Sphere;
    // Centre and radius go out as set, without the object's scale.
    s.Center = _center;
    s.Radius = _radius;
    return s;
}

}  // namespace mf
