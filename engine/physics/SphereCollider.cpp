#include "engine/physics/SphereCollider.h"

namespace mf {

MF_REFLECT(SphereCollider) {
    t.Base<Collider>();
    t.Field<&SphereCollider::_center>("center");
    t.Field<&SphereCollider::_radius>("radius");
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
    s.kind = ColliderShape::Kind::Sphere;
    s.center = _center;
    s.radius = _radius;
    return s;
}

}  // namespace mf
