// A ball: `Center` in the object's frame; the radius grows with the largest axis of the object's
// world scale, so the ball stays a ball.
#pragma once

#include "engine/physics/Collider.h"

namespace mf {

class SphereCollider : public Collider {
    MF_TYPE(SphereCollider)
public:
    Vec3 Center() const { return _center; }
    void SetCenter(Vec3 center);
    float Radius() const { return _radius; }
    void SetRadius(float radius);

    ColliderShape Shape() const override;

private:
    Vec3 _center;
    float _radius = 0.5f;
};

}  // namespace mf
