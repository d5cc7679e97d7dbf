// A capsule along one axis of the object (`direction` 0 = x, 1 = y, 2 = z). `height` runs from the
// tip of one cap to the other; a height below twice the radius gives a ball.
#pragma once

#include "engine/physics/Collider.h"

namespace mf {

class CapsuleCollider : public Collider {
    MF_TYPE(CapsuleCollider)
public:
    Vec3 Center() const { return _center; }
    void SetCenter(Vec3 center);
    float Radius() const { return _radius; }
    void SetRadius(float radius);
    float Height() const { return _height; }
    void SetHeight(float height);
    int Direction() const { return _direction; }
    void SetDirection(int axis);

    ColliderShape Shape() const override;

private:
    Vec3 _center;
    float _radius = 0.5f;
    float _height = 2.0f;
    int _direction = 1;
};

}  // namespace mf
