// A box: `Center` and `size` in the object's frame, scaled by the object's world scale.
#pragma once

#include "engine/physics/Collider.h"

namespace mf {

class BoxCollider : public Collider {
    MF_TYPE(BoxCollider)
public:
    Vec3 Center() const { return _center; }
    void SetCenter(Vec3 center);
    Vec3 Size() const { return _size; }
    void SetSize(Vec3 size);

    ColliderShape Shape() const override;

private:
    Vec3 _center;
    Vec3 _size = Vec3::One();
};

}  // namespace mf
