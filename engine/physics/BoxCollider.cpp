#include "engine/physics/BoxCollider.h"

namespace mf {

MF_REFLECT(BoxCollider) {
    t.Base<Collider>();
    t.Field<&BoxCollider::_center>("center");
    t.Field<&BoxCollider::_size>("size");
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
    s.kind = ColliderShape::Kind::Box;
    s.center = _center;
    s.size = _size;
    return s;
}

}  // namespace mf
