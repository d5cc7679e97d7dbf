#include "engine/anim/TwoBoneIK.h"

#include <cmath>

namespace mf {

namespace {

float AngleBetween(Vec3 a, Vec3 b) { return std::atan2(Cross(a, b).Length(), Dot(a, b)); }

}  // namespace

Quat SwingBetween(Vec3 from, Vec3 to) {
    float lengths = from.Length() * to.Length();
    if (lengths < 1e-12f) return Quat::Identity();
    Vec3 axis = Cross(from, to);
    float sine = axis.Length();
    if (sine < 1e-7f * lengths) return Dot(from, to) > 0 ? Quat::Identity() : Quat::FromToRotation(from, to);
    return Quat::AxisAngle(axis, std::atan2(sine, Dot(from, to)) * RAD2DEG);
}

void SolveTwoBoneIK(Transform& upper, Transform& lower, const Transform& end, Vec3 target, Vec3 straightBendAxis) {
    Vec3 a = upper.Position(), b = lower.Position(), c = end.Position();
    Vec3 toRoot = a - b, toEnd = c - b;
    float upperLength = toRoot.Length(), lowerLength = toEnd.Length();
    if (upperLength < EPSILON || lowerLength < EPSILON) return;

    // bend: the joint angle whose opposite side is the distance to the target, by the law of cosines
    float reach = Clamp((target - a).Length(), std::fabs(upperLength - lowerLength), upperLength + lowerLength);
    float cosine =
        (upperLength * upperLength + lowerLength * lowerLength - reach * reach) / (2 * upperLength * lowerLength);
    float wanted = std::acos(Clamp(cosine, -1.0f, 1.0f));
    // a positive turn about toRoot x toEnd opens the joint
    Vec3 axis = Cross(toRoot, toEnd);
    if (axis.SqrLength() < 1e-8f * upperLength * upperLength * lowerLength * lowerLength)
        axis = -(upper.Rotation() * straightBendAxis);
    float opening = (wanted - AngleBetween(toRoot, toEnd)) * RAD2DEG;
    lower.SetRotation(Quat::AxisAngle(axis, opening) * lower.Rotation());

    // swing the whole limb about its root onto the target
    Quat swing = SwingBetween(end.Position() - a, target - a);
    upper.SetRotation(swing * upper.Rotation());
}

}  // namespace mf
