// Sits on a field's grass mesh object and, once the grass is built, puts the "GrassTrigger" volume
// over it: the mesh's bounds minus a strip on the far (+x) side (7.2 units unless the scene data says
// otherwise: a layout whose grass mesh ends where the grass ends leaves no strip). The volume is a child of the grass,
// so it travels with its field when fields are recycled. Nothing happens per frame.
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
    float _uncoveredStrip = EXIT_STRIP;
    Ref<SceneObject> _volume;
};

}  // namespace mf
