#include "engine/render/Light.h"

#include "engine/scene/Transform.h"

namespace mf {

Vec3 Light::Direction() const { return GetTransform().Forward(); }

MF_REFLECT(Light) {
    MF_FIELD(type);
    MF_FIELD(color);
    MF_FIELD(intensity);
    MF_FIELD(range);
    MF_FIELD(spotAngle);
    MF_FIELD(ambientColor);
}

}  // namespace mf
