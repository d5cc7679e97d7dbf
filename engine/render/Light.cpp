/*
 * Takes the light's direction from its object's transform and lists the fields open to reflection.
 */
#include "engine/render/Light.h"

#include "engine/scene/Transform.h"

namespace mf {

Vec3 Light::Direction() const { return GetTransform().Forward(); }

MF_REFLECT(Light) {
    MF_FIELD(Kind);
    MF_FIELD(Color);
    MF_FIELD(Intensity);
    MF_FIELD(Range);
    MF_FIELD(SpotAngle);
    MF_FIELD(AmbientColor);
}

}  // namespace mf
