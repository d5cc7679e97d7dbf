#include "engine/physics/CapsuleCollider.h"

namespace mf {

MF_REFLECT(CapsuleCollider) {
    t.Base<Collider>();
    t.Field<&CapsuleCollider::_center>("center");
    t.Field<&CapsuleCollider::_radius>("radius");
    t.Field<&CapsuleCollider::_height>("height");
    t.Field<&CapsuleCollider::_direction>("direction");
}

void CapsuleCollider::SetCenter(Vec3 center) {
    _center = center;
    ShapeChanged();
}

void CapsuleCollider::SetRadius(float radius) {
    _radius = radius;
    ShapeChanged();
}

void CapsuleCollider::SetHeight(float height) {
    _height = height;
    ShapeChanged();
}

void CapsuleCollider::SetDirection(int axis) {
    _direction = ClampInt(axis, 0, 2);
    ShapeChanged();
}

ColliderShape CapsuleCollider::Shape() const {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Capsule;
    s.center = _center;
    s.radius = _radius;
    s.height = _height;
    s.direction = _direction;
    return s;
}

}  // namespace mf
