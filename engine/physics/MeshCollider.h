// The convex hull of a set of points in the object's frame (discs, slices of a round thing). Concave
// meshes are not supported: the hull is always what collides.
#pragma once

#include <vector>

#include "engine/physics/Collider.h"

namespace mf {

class MeshCollider : public Collider {
    MF_TYPE(MeshCollider)
public:
    const std::vector<Vec3>& Points() const { return _points; }
    void SetPoints(std::vector<Vec3> points);

    ColliderShape Shape() const override;

private:
    std::vector<Vec3> _points;
};

}  // namespace mf
