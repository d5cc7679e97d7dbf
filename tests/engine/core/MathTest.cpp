// The math the game leans on: rotations, curves, plane casts and the shared random generator.
#include <gtest/gtest.h>

#include "engine/core/Curve.h"
#include "engine/core/Math.h"
#include "engine/core/Random.h"
#include "tests/support/ExpectNear.h"

namespace mf {
namespace {

using test::ExpectNear;

// Fixes the signs: a positive turn about Y goes from forward to right, a positive turn about X
// tips forward down.
TEST(Math, RotationsTurnForwardClockwiseSeenFromAbove) {
    ExpectNear(Quat::AxisAngle(Vec3::Up(), 90) * Vec3::Forward(), Vec3::Right());
    ExpectNear(Quat::Euler(0, 90, 0) * Vec3::Forward(), Vec3::Right());
    ExpectNear(Quat::Euler(90, 0, 0) * Vec3::Forward(), Vec3::Down());
    ExpectNear(Quat::LookRotation({1, 0, 1}) * Vec3::Forward(), Vec3{1, 0, 1}.Normalized());
    ExpectNear(Quat::LookRotation(Vec3::Up()) * Vec3::Forward(), Vec3::Up());  // forward along up still works
    ExpectNear(Quat::FromToRotation(Vec3::Right(), Vec3::Back()) * Vec3::Right(), Vec3::Back());
}

TEST(Math, EulerAnglesRoundTrip) {
    const Vec3 cases[] = {{10, 20, 30}, {0, 270, 0}, {350, 5, 90}, {45, 0, 0}};
    for (Vec3 e : cases) {
        Quat q = Quat::Euler(e);
        Vec3 back = q.EulerAngles();
        // Compares the rotations, not the three numbers, because different angles can mean the
        // same turn: 270 and -90 about Y, for instance.
        EXPECT_LT(Angle(q, Quat::Euler(back)), 0.05f) << e.x << "," << e.y << "," << e.z;
    }
}

TEST(Math, SlerpAndNlerpMeetTheEnds) {
    Quat a = Quat::Euler(0, 0, 0), b = Quat::Euler(0, 90, 0);
    EXPECT_NEAR(Angle(Slerp(a, b, 0.5f), Quat::Euler(0, 45, 0)), 0, 0.05f);
    EXPECT_NEAR(Angle(Nlerp(a, b, 1.0f), b), 0, 0.05f);
    // Slerp and Nlerp take a fraction, RotateTowards a largest step in degrees: 30 of the 90
    // between a and b.
    EXPECT_NEAR(Angle(RotateTowards(a, b, 30), Quat::Euler(0, 30, 0)), 0, 0.05f);
}

TEST(Math, SignedAngleProjectionAndSmoothStep) {
    EXPECT_NEAR(SignedAngle(Vec3::Forward(), Vec3::Right(), Vec3::Up()), 90, 1e-3f);
    EXPECT_NEAR(SignedAngle(Vec3::Forward(), Vec3::Left(), Vec3::Up()), -90, 1e-3f);
    ExpectNear(Project({3, 4, 0}, {2, 0, 0}), {3, 0, 0});
    // Projecting onto a zero vector gives zero, not the NaN that dividing by its squared length
    // would.
    ExpectNear(Project({3, 4, 0}, {}), {});
    EXPECT_FLOAT_EQ(SmoothStep01(0.5f), 0.5f);
    // 3t² - 2t³ at t = 0.25: 0.1875 - 0.03125 = 0.15625.
    EXPECT_FLOAT_EQ(SmoothStep01(0.25f), 3 * 0.0625f - 2 * 0.015625f);
    EXPECT_FLOAT_EQ(SmoothStep01(2.0f), 1.0f);
    EXPECT_FLOAT_EQ(LerpUnclamped(0, 10, 1.5f), 15);
    EXPECT_FLOAT_EQ(Lerp(0, 10, 1.5f), 10);
}

// The return value alone says whether the plane lies ahead. The distance is written on a miss too,
// so callers must test the result before using it.
TEST(Math, PlaneCastReportsDistanceEvenWhenTheHitIsBehind) {
    Plane ground = Plane::FromNormalAndPoint(Vec3::Up(), {});
    float d = 0;
    EXPECT_TRUE(ground.Raycast({{0, 5, 0}, Vec3::Down()}, d));
    EXPECT_FLOAT_EQ(d, 5);
    EXPECT_FALSE(ground.Raycast({{0, 5, 0}, Vec3::Up()}, d));
    EXPECT_FLOAT_EQ(d, -5);  // the point lies behind the origin
    // A ray parallel to the plane never meets it: the result is false and the old -5 is
    // overwritten with 0.
    EXPECT_FALSE(ground.Raycast({{0, 5, 0}, Vec3::Right()}, d));
    EXPECT_FLOAT_EQ(d, 0);
}

// Uneven scale together with rotation needs a true inverse; transposing the rotation part would
// not bring the point back.
TEST(Math, MatrixInverseUndoesPlacement) {
    Mat4 m = Mat4::TRS({1, 2, 3}, Quat::Euler(10, 20, 30), {2, 3, 4});
    ExpectNear(m.Inverse().MultiplyPoint(m.MultiplyPoint({5, -1, 2})), {5, -1, 2});
}

TEST(Curve, HermiteBetweenKeysClampedOutside) {
    Curve flat({{0, 1, 0, 0}, {1, 3, 0, 0}});
    EXPECT_FLOAT_EQ(flat.Evaluate(-1), 1);
    EXPECT_FLOAT_EQ(flat.Evaluate(0.5f), 2);  // flat tangents: symmetric ease
    EXPECT_FLOAT_EQ(flat.Evaluate(5), 3);
    EXPECT_FLOAT_EQ(flat.Length(), 1);
    // From (0, 0) to (2, 4) the slope is 2, so time 0.5 gives 1.
    Curve ramp = Curve::Linear(0, 0, 2, 4);
    EXPECT_FLOAT_EQ(ramp.Evaluate(0.5f), 1);
    EXPECT_FLOAT_EQ(Curve().Evaluate(3), 0);
    EXPECT_FLOAT_EQ(Curve().Length(), 0);
}

// Whole-number ranges leave out the upper end, while float ranges may reach it.
TEST(Random, RangesStayInsideAndSeedsRepeat) {
    Random r(42);
    bool sawMin = false;
    for (int i = 0; i < 2000; ++i) {
        int v = r.Range(0, 3);
        EXPECT_GE(v, 0);
        EXPECT_LT(v, 3);
        sawMin |= v == 0;
        float f = r.Range(-1.0f, 1.0f);
        EXPECT_GE(f, -1.0f);
        EXPECT_LE(f, 1.0f);
    }
    EXPECT_TRUE(sawMin);
    // An empty range returns its lower end, so the width of zero must not reach a division or
    // modulo.
    EXPECT_EQ(r.Range(5, 5), 5);
    Random a(7), b(7);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(a.Range(0, 1000), b.Range(0, 1000));
}

}  // namespace
}  // namespace mf
