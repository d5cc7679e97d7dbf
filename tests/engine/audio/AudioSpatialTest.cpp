// Where a sound is heard from: distance fall-off and the direction in the listener's frame.
#include <gtest/gtest.h>

#include "engine/audio/AudioSpatial.h"
#include "tests/support/ExpectNear.h"

namespace mf::test {
namespace {

// Checks the spatial maths on plain numbers, without a sound device. DistanceAttenuation turns a
// distance into a gain, and Spatialize joins that gain with a direction turned into the listener's
// frame, then blends both with flat sound. The tests follow the same order: first the fall-off,
// then fully placed sounds, and last the blend.
TEST(AudioSpatial, AttenuationFallsWithInverseDistanceBetweenTheLimits) {
    struct Case {
        float distance, minDistance, maxDistance, gain;
    };
    // Gain is minDistance / distance: 2 / 8 = 0.25. Nearer than the minimum it stays 1, and beyond
    // the maximum it stops falling, so 100 with a limit of 10 gives 1 / 10. A minimum above the
    // maximum gives 1 in both cases here, and a minimum of 0 gives silence.
    const Case cases[] = {
        {0, 1, 500, 1},     {0.5f, 1, 500, 1}, {1, 1, 500, 1}, {2, 1, 500, 0.5f}, {8, 2, 500, 0.25f},
        {100, 1, 10, 0.1f}, {3, 4, 2, 1},      {6, 4, 2, 1},   {5, 0, 500, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(DistanceAttenuation(c.distance, c.minDistance, c.maxDistance), c.gain, 1e-5f)
            << c.distance << " between " << c.minDistance << " and " << c.maxDistance;
}

TEST(AudioSpatial, PlacedSoundsPointAtTheSourceInTheListenersFrame) {
    struct Case {
        const char* what;
        ListenerPose listener;
        Vec3 position;
        Vec3 direction;
        float gain;
    };
    // With a minimum distance of 1 the gain is one over the distance, as in 1 / 4 for the first
    // case. A sound exactly on the listener has no direction of its own and counts as straight
    // ahead.
    const Case cases[] = {
        {"right of an unturned listener", {{}, Quat::Identity()}, {4, 0, 0}, {1, 0, 0}, 0.25f},
        {"ahead", {{}, Quat::Identity()}, {0, 0, 2}, {0, 0, 1}, 0.5f},
        {"above a moved listener", {{10, 0, 10}, Quat::Identity()}, {10, 3, 10}, {0, 1, 0}, 1 / 3.0f},
        {"on the listener", {{1, 1, 1}, Quat::Identity()}, {1, 1, 1}, {0, 0, 1}, 1},
        // facing +x, the listener's right is -z
        {"right of a listener turned right", {{}, Quat::Euler(0, 90, 0)}, {0, 0, -2}, {1, 0, 0}, 0.5f},
        {"ahead of a listener turned round", {{}, Quat::Euler(0, 180, 0)}, {0, 0, -5}, {0, 0, 1}, 0.2f},
    };
    for (const Case& c : cases) {
        SpatialMix mix = Spatialize(c.listener, c.position, 1, 1, 500);
        ExpectNear(mix.Direction, c.direction, 1e-4f, c.what);
        EXPECT_NEAR(mix.Gain, c.gain, 1e-4f) << c.what;
    }
}

TEST(AudioSpatial, BlendMixesFlatAndPlacedSound) {
    const ListenerPose listener{{}, Quat::Identity()};
    const Vec3 right{4, 0, 0};

    // A blend of 0 ignores the position: full gain and straight ahead, although the source is 4
    // units to the right.
    SpatialMix flat = Spatialize(listener, right, 0, 1, 500);
    EXPECT_FLOAT_EQ(flat.Gain, 1);
    ExpectNear(flat.Direction, {0, 0, 1}, 1e-4f, "flat");

    SpatialMix half = Spatialize(listener, right, 0.5f, 1, 500);
    EXPECT_NEAR(half.Gain, 0.625f, 1e-5f);  // halfway between 1 and 1/4
    // Halfway between ahead {0, 0, 1} and right {1, 0, 0}, brought back to unit length.
    ExpectNear(half.Direction, Vec3{1, 0, 1}.Normalized(), 1e-4f, "half");

    SpatialMix over = Spatialize(listener, right, 3, 1, 500);  // blends beyond 1 count as 1
    EXPECT_NEAR(over.Gain, 0.25f, 1e-5f);
    ExpectNear(over.Direction, {1, 0, 0}, 1e-4f, "over");

    // Ahead and behind cancel to a zero vector at a blend of one half, which cannot be normalised,
    // so straight ahead is expected instead.
    SpatialMix behind = Spatialize(listener, {0, 0, -2}, 0.5f, 1, 500);
    ExpectNear(behind.Direction, {0, 0, 1}, 1e-4f, "half-spatial sound right behind");
}

}  // namespace
}  // namespace mf::test
