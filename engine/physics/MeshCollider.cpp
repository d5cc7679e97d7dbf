/*
 * Supplies a convex hull shape that borrows the component's own point list, so the shape must not
 * outlive the collider.
 */
#include "engine/physics/MeshCollider.h"

namespace mf {

MF_REFLECT(MeshCollider) {
    t.Base<Collider>();
    t.Field<&MeshCollider::_points>("Points");
}

void MeshCollider::SetPoints(std::vector<Vec3> points) {
    _points = std::move(points);
    ShapeChanged();
}

ColliderShape MeshCollider::Shape() const {
    ColliderShape s;
    s.Type = ColliderShape::Kind::ConvexHull;
    s.Points = &_points;
    return s;
}

}  // namespace mf
