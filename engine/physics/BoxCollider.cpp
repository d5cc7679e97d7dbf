/*
 * Holds a box's centre and size as given; each setter stores its value before calling
 * ShapeChanged(), and Shape() copies both into a ColliderShape.
 */
#include "engine/physics/BoxCollider.h"

namespace mf {

MF_REFLECT(BoxCollider) {
    t.Base<Collider>();
    t.Field<&BoxCollider::_center>("Center");
    t.Field<&BoxCollider::_size>("Size");
}

void BoxCollider::SetCenter(Vec3 center) {
    _center = center;
    ShapeChanged();
}

void BoxCollider::SetSize(Vec3 size) {
    _size = size;
    ShapeChanged();
}

ColliderShape BoxCollider::Shape() const {
    ColliderShape s;
    s.Type = ColliderShape::Kind::Box;
    s.Center = _center;
    s.Size = _size;
    return s;
}

}  // namespace mf
