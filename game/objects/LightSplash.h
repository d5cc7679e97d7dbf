// A flash of light: Run plays the intensity curve on the light of this object, tinting it towards
// the colour while the curve is above 1 (fully tinted from 2 up). Afterwards the light is left white
// at intensity 1. Bound in scene data to a channel listener or a control.
#pragma once

#include "engine/core/Curve.h"
#include "engine/render/Light.h"
#include "engine/scene/Component.h"

namespace mf {

class LightSplash : public Component {
    MF_TYPE(LightSplash)
public:
    // The light is found as soon as the object is first active, so a flash may be asked for in the
    // same call that switches the object on.
    void OnCreate() override;
    void Run();

private:
    Routine Flash();

    Curve _curve;
    Rgba _color{0, 0, 0, 0};
    Ref<Light> _light;
};

// A marker that scene data may attach; it does nothing by itself.
class RunAway : public Component {
    MF_TYPE(RunAway)
};

}  // namespace mf
