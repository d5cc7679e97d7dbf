// A mark-maker for the push map: its mesh (on the push-map layer, drawn by the field camera) carries
// the object's motion of the last frame as "_Velocity", so the grass bends the way the object went.
// The mesh keeps the world axes whatever its parent does, since the velocity is in world terms.
#pragma once

#include <memory>

#include "engine/core/Math.h"
#include "engine/render/Material.h"
#include "engine/scene/Component.h"

namespace mf {

class GrassPusher : public Component {
    MF_TYPE(GrassPusher)
public:
    void OnCreate() override;
    void OnAfterUpdate() override;

    // This pusher's own copy of its mesh's material.
    Material* PusherMaterial() const { return _material.get(); }

private:
    std::shared_ptr<Material> _material;
    Vec3 _lastPosition;
};

}  // namespace mf
