// Unclamped interpolation helpers and the screen position of a UI rectangle.
#pragma once

#include "engine/core/Math.h"

namespace mf {

class Extensions {
public:
    // (1 - t) * a + b * t; t outside 0..1 extrapolates.
    static float Lerp(float a, float b, float t) { return (1.0f - t) * a + b * t; }
    // (v - a) / (b - a); equal bounds divide by zero under float rules.
    static float InverseLerp(float a, float b, float v) { return (v - a) / (b - a); }
    static float Remap(float value, float inputMin, float inputMax, float outputMin, float outputMax) {
        float t = (value - inputMin) / (inputMax - inputMin);
        return (1.0f - t) * outputMin + t * outputMax;
    }
    // The world-space centre of a UI rectangle, from its corners in the order bottom-left, top-left,
    // top-right, bottom-right. On the screen-overlay canvas this is the screen position in pixels.
    template <class Rect>
    static Vec3 GetScreenPosition(const Rect& value) {
        Vec3 corners[4];
        value.GetWorldCorners(corners);
        return corners[0] + (corners[2] - corners[0]) * 0.5f;
    }
};

}  // namespace mf
