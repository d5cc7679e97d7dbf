// Sits on a field's grass mesh object and, once the grass is built, puts the "GrassTrigger" volume
// over it: the mesh's bounds minus a 7.2-unit strip on the far (+x) side, where the way into the next
// field begins. The volume is a child of the grass, so it travels with its field when fields are
// recycled. Nothing happens per frame.
#pragma once

#include "engine/scene/Component.h"

namespace mf {

class FrustumCulling : public Component {
    MF_TYPE(FrustumCulling)
public:
    // Width of the strip along the high-x side that does not count as grass.
    static constexpr float EXIT_STRIP = 7.2f;

    // At start rather than on creation: the grass mesh is generated after the sector is placed.
    void OnStart() override;

    SceneObject* Volume() const { return _volume.Get(); }

private:
    Ref<SceneObject> _volume;
};

}  // namespace mf
