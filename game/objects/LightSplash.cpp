/*
 * Plays a curve on a light, one value per frame, reading the light reference afresh each time
 * because the light may go away during a flash.
 */
#include "game/objects/LightSplash.h"

#include "engine/scene/SceneObject.h"

namespace mf {

void LightSplash::OnCreate() { _light = GetObject().FindComponent<Light>(); }

void LightSplash::Run() {
    if (!_light) _light = GetObject().FindComponent<Light>();
    StartRoutine(Flash());
}

Routine LightSplash::Flash() {
    const float d = _curve.Length();
    float t = 0;
    while (t < d) {
        const float v = _curve.Evaluate(t);
        if (Light* light = _light.Get()) {
            light->Intensity = v;
            // An intensity of 1.5 gives a weight of 0.5, half way to the colour.
            light->Color = Lerp(Rgba::White(), _color, v - 1);
        }
        t += GetTime().FrameTime;
        co_await NextFrame();
    }
    if (Light* light = _light.Get()) {
        light->Color = Rgba::White();
        light->Intensity = 1;
    }
}

MF_REFLECT(LightSplash) {
    MF_FIELD(_curve);
    MF_FIELD(_color);
    MF_METHOD(Run);
}

MF_REFLECT(RunAway) {}

}  // namespace mf
