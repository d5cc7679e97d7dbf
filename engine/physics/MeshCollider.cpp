#include "engine/physics/MeshCollider.h"

namespace mf {

MF_REFLECT(MeshCollider) {
    t.Base<Collider>();
    t.Field<&MeshCollider::_points>("points");
}

void MeshCollider::SetPoints(std::vector<Vec3> points) {
    _points = std::move(points);
    ShapeChanged();
}

ColliderShape MeshCollider::Shape() const {
    ColliderShape s;
    s.kind = ColliderShape::Kind::ConvexHull;
    s.points = &_points;
    return s;
}

}  // namespace mf
