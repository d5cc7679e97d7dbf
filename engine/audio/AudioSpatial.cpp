#include "engine/audio/AudioSpatial.h"

#include <algorithm>

namespace mf {

float DistanceAttenuation(float distance, float minDistance, float maxDistance) {
    minDistance = std::max(minDistance, EPSILON);
    maxDistance = std::max(maxDistance, minDistance);
    return minDistance / Clamp(distance, minDistance, maxDistance);
}

SpatialMix Spatialize(const ListenerPose& listener, Vec3 position, float spatialBlend, float minDistance,
                      float maxDistance) {
    const float blend = Clamp01(spatialBlend);
    const Vec3 local = listener.Rotation.Inverse() * (position - listener.Position);
    const float distance = local.Length();
    const Vec3 placed = distance > EPSILON ? local / distance : Vec3::Forward();

    SpatialMix mix;
    mix.Gain = LerpUnclamped(1.0f, DistanceAttenuation(distance, minDistance, maxDistance), blend);
    // Turning the direction from straight ahead towards the true one narrows a half-spatial sound's
    // pan; a sound right behind a half-spatial source has no sensible middle and stays ahead.
    const Vec3 turned = LerpUnclamped(Vec3::Forward(), placed, blend);
    if (turned.Length() > EPSILON) mix.Direction = turned.Normalized();
    return mix;
}

}  // namespace mf
