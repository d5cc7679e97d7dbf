// Vector and rotation comparisons for tests: component by component within a tolerance, point to
// point within a distance, rotations within an angle. `what` names the value in a failure.
#pragma once

#include <gtest/gtest.h>

#include <string_view>

#include "engine/core/Math.h"

namespace mf::test {

inline void ExpectNear(Vec3 actual, Vec3 expected, float tolerance = 1e-4f, std::string_view what = {}) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

inline void ExpectNear(Vec2 actual, Vec2 expected, float tolerance, std::string_view what = {}) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
}

// `actual` closer to `expected` than `distance`, in one check.
inline void ExpectWithin(Vec3 actual, Vec3 expected, float distance, std::string_view what = {}) {
    EXPECT_LT(Distance(actual, expected), distance)
        << what << ": (" << actual.x << ", " << actual.y << ", " << actual.z << ") vs (" << expected.x << ", "
        << expected.y << ", " << expected.z << ")";
}

// The rotations less than `degrees` apart.
inline void ExpectSameRotation(Quat actual, Quat expected, float degrees, std::string_view what = {}) {
    EXPECT_LT(Angle(actual, expected), degrees) << what;
}

}  // namespace mf::test
