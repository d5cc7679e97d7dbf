// A light. The GL renderer lights the scene with one directional light (the brightest enabled one,
// the sun) plus its ambient colour, and adds a few point and spot lights for effects such as flashes.
#pragma once

#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace mf {

// As scene data: 0 directional, 1 point, 2 spot.
enum class LightType { Directional, Point, Spot };

class Light : public Component {
    MF_TYPE(Light)
public:
    LightType Kind = LightType::Directional;
    Rgba Color = Rgba::White();
    float Intensity = 1;
    // Point and spot lights: the distance at which their light has faded out, in world units.
    float Range = 10;
    // Spot lights: the full angle of the cone, degrees.
    float SpotAngle = 30;
    // The sky's fill light that goes with the sun; only the directional light in use supplies it.
    Rgba AmbientColor{0.45f, 0.47f, 0.52f, 1};

    // Light leaves along the object's forward axis (directional and spot lights).
    Vec3 Direction() const;
};

}  // namespace mf
