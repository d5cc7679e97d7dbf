/*
 * Holds a capsule's dimensions and axis; each setter stores its value before calling
 * ShapeChanged(), and Shape() copies the current values into a ColliderShape.
 */
#include "engine/physics/CapsuleCollider.h"

namespace mf {

MF_REFLECT(CapsuleCollider) {
    t.Base<Collider>();
    t.Field<&CapsuleCollider::_center>("Center");
    t.Field<&CapsuleCollider::_radius>("Radius");
    t.Field<&CapsuleCollider::_height>("Height");
    t.Field<&CapsuleCollider::_direction>("Direction");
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
    // An axis out of range goes to the nearest valid one: 5 becomes 2 (z), -1 becomes 0 (x).
    _direction = ClampInt(axis, 0, 2);
    ShapeChanged();
}

ColliderShape CapsuleCollider::Shape() const {
    ColliderShape s;
    s.Type = ColliderShape::Kind::Capsule;
    s.Center = _center;
    s.Radius = _radius;
    s.Height = _height;
    s.Direction = _direction;
    return s;
}

}  // namespace mf
