// Where a sound is heard from. The audio system works this out itself for every voice, so the
// sound device only ever sees sources placed around a listener fixed at its origin, and a partly
// spatial source (blend between 0 and 1) can mix the flat and the placed sound.
#pragma once

#include "engine/core/Math.h"
#include "engine/scene/ListenerPose.h"

namespace mf {

struct SpatialMix {
    float Gain = 1;  // distance attenuation, blended towards 1 by the flat share
    // Unit direction towards the sound in the listener's frame (x right, y up, z forward);
    // straight ahead for a flat sound, which the device plays equally on both sides.
    Vec3 Direction = Vec3::Forward();
};

// Inverse-distance attenuation: 1 up to minDistance, minDistance / distance beyond it, and no
// further fall-off past maxDistance.
float DistanceAttenuation(float distance, float minDistance, float maxDistance);

// spatialBlend 0: a flat sound (full gain, centred); 1: fully placed at `position`.
SpatialMix Spatialize(const ListenerPose& listener, Vec3 position, float spatialBlend, float minDistance,
                      float maxDistance);

}  // namespace mf
