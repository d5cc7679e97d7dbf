/*
 * Implements the longer scalar, vector, quaternion, box, plane and matrix operations. Angles come
 * in and go out in degrees and become radians only around the trigonometric calls. Several
 * functions answer a degenerate input with a fallback such as identity or zero, so the caller gets
 * no error signal. In a product of quaternions or matrices the right-hand factor acts first; Euler
 * and EulerAngles both depend on that order and must change together.
 */
#include "engine/core/Math.h"

#include <algorithm>

namespace mf {

// Returning target itself inside the last step prevents overshoot: with maxDelta 3, 0 towards 10
// gives 3, and 9 gives exactly 10.
float MoveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}

// Floor rounds down, so negatives wrap upwards: t = -30 with length 360 gives -30 + 360 = 330. The
// clamp absorbs rounding error, which means the result can equal length. A length of 0 is not
// handled.
float Repeat(float t, float length) { return Clamp(t - std::floor(t / length) * length, 0.0f, length); }

float DeltaAngle(float current, float target) {
    // Wrapping first makes the difference non-negative: 350 to 10 is -340, which wraps to 20,
    // while 10 to 350 is 340, which becomes -20. Exactly 180 stays positive.
    float d = Repeat(target - current, 360.0f);
    return d > 180.0f ? d - 360.0f : d;
}

Vec3 Project(Vec3 v, Vec3 onNormal) {
    float sq = onNormal.SqrLength();
    if (sq < EPSILON * EPSILON) return {};
    // Dividing by the squared length means onNormal need not be unit length.
    return onNormal * (Dot(v, onNormal) / sq);
}

float Angle(Vec3 from, Vec3 to) {
    float denom = std::sqrt(from.SqrLength() * to.SqrLength());
    if (denom < 1e-15f) return 0.0f;
    // Rounding can push the cosine just past 1, where acos would return NaN, hence the clamp.
    return std::acos(Clamp(Dot(from, to) / denom, -1.0f, 1.0f)) * RAD2DEG;
}

float SignedAngle(Vec3 from, Vec3 to, Vec3 axis) {
    float unsignedAngle = Angle(from, to);
    // Forward to right about up has the cross product (0, 1, 0), so it gives +90. A zero dot
    // product counts as positive.
    float sign = Dot(axis, Cross(from, to)) < 0.0f ? -1.0f : 1.0f;
    return unsignedAngle * sign;
}

Vec3 MoveTowards(Vec3 current, Vec3 target, float maxDelta) {
    Vec3 d = target - current;
    float len = d.Length();
    if (len <= maxDelta || len < EPSILON) return target;
    return current + d / len * maxDelta;
}

Quat Quat::AxisAngle(Vec3 axis, float degrees) {
    Vec3 n = axis.Normalized();
    // A rotation applies the quaternion twice, once on each side of the vector, so it stores half
    // the angle: 90 degrees about +y is about (0, 0.707, 0, 0.707).
    float half = degrees * DEG2RAD * 0.5f;
    float s = std::sin(half);
    return {n.x * s, n.y * s, n.z * s, std::cos(half)};
}

Quat Quat::Euler(float xDeg, float yDeg, float zDeg) {
    return AxisAngle(Vec3::Up(), yDeg) * AxisAngle(Vec3::Right(), xDeg) * AxisAngle(Vec3::Forward(), zDeg);
}

Quat Quat::LookRotation(Vec3 forward, Vec3 up) {
    Vec3 f = forward.Normalized();
    // Normalized returns either a unit vector or zero, so 0.5 cleanly separates the two cases.
    if (f.SqrLength() < 0.5f) return Identity();
    Vec3 r = Cross(up, f);
    if (r.SqrLength() < EPSILON) {
        // forward is parallel to up: pick any right axis perpendicular to forward
        r = Cross(std::fabs(f.x) < 0.9f ? Vec3::Right() : Vec3::Forward(), f);
        // The second cross product turns the axis a quarter turn about f. For f = +y the first
        // pick is +z and this makes it +x, so looking straight up keeps +x as right.
        r = Cross(f, r);
    }
    r = r.Normalized();
    Vec3 u = Cross(f, r);
    // rotation matrix columns r, u, f -> quaternion
    float m00 = r.x, m01 = u.x, m02 = f.x;
    float m10 = r.y, m11 = u.y, m12 = f.y;
    float m20 = r.z, m21 = u.z, m22 = f.z;
    float trace = m00 + m11 + m22;
    Quat q;
    // Each branch divides by four times one quaternion component, and the tests choose one that is
    // well away from zero. Identity has trace 3, so s = 4 and w = 1; a half turn about y has trace
    // -1, takes the m11 branch and gives y = 1.
    if (trace > 0.0f) {
        float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return q.Normalized();
}

Quat Quat::FromToRotation(Vec3 from, Vec3 to) {
    Vec3 a = from.Normalized(), b = to.Normalized();
    float d = Dot(a, b);
    if (d > 1.0f - 1e-6f) return Identity();
    // Opposite directions have no unique turning axis, so any perpendicular one serves; if a lies
    // along x, the cross product with Right vanishes and Up replaces it.
    if (d < -1.0f + 1e-6f) {
        Vec3 axis = Cross(Vec3::Right(), a);
        if (axis.SqrLength() < 1e-6f) axis = Cross(Vec3::Up(), a);
        return AxisAngle(axis, 180.0f);
    }
    Vec3 c = Cross(a, b);
    // The cross product has length sin and w is 1 + cos, whose ratio is the tangent of the half
    // angle, so normalizing finishes the job without trigonometry. +z to +x gives (0, 1, 0, 1), a
    // 90 degree turn about y.
    return Quat{c.x, c.y, c.z, 1.0f + d}.Normalized();
}

Vec3 Quat::operator*(Vec3 v) const {
    // v' = v + 2w (q x v) + 2 q x (q x v)
    Vec3 q{x, y, z};
    // This shortcut holds for unit quaternions only; any other length distorts the result.
    Vec3 t = Cross(q, v) * 2.0f;
    return v + t * w + Cross(q, t);
}

Quat Quat::Inverse() const {
    float n = x * x + y * y + z * z + w * w;
    if (n < 1e-12f) return Identity();
    // Dividing by the squared length makes this the true inverse even when the quaternion is not
    // unit length.
    return {-x / n, -y / n, -z / n, w / n};
}

Quat Quat::Normalized() const {
    float n = std::sqrt(x * x + y * y + z * z + w * w);
    if (n < 1e-12f) return Identity();
    return {x / n, y / n, z / n, w / n};
}

Vec3 Quat::EulerAngles() const {
    // inverse of Euler(): q = Ry * Rx * Rz
    Quat q = Normalized();
    float sinX = 2.0f * (q.w * q.x - q.y * q.z);
    float ex, ey, ez;
    // With x at 90 or -90 degrees, y and z turn about the same axis, so the whole turn goes into y
    // and z is set to 0.
    if (std::fabs(sinX) >= 0.99999f) {
        ex = std::copysign(90.0f, sinX);
        ey = std::atan2(-2.0f * (q.x * q.z - q.w * q.y), 1.0f - 2.0f * (q.y * q.y + q.z * q.z)) * RAD2DEG;
        ez = 0.0f;
    } else {
        // asin covers only -90..90, so angles may not read back as written: Euler(100, 0, 0)
        // returns (80, 180, 180), which is the same rotation.
        ex = std::asin(sinX) * RAD2DEG;
        ey = std::atan2(2.0f * (q.x * q.z + q.w * q.y), 1.0f - 2.0f * (q.x * q.x + q.y * q.y)) * RAD2DEG;
        ez = std::atan2(2.0f * (q.x * q.y + q.w * q.z), 1.0f - 2.0f * (q.x * q.x + q.z * q.z)) * RAD2DEG;
    }
    return {Repeat(ex, 360.0f), Repeat(ey, 360.0f), Repeat(ez, 360.0f)};
}

float Angle(Quat a, Quat b) {
    // q and -q are the same rotation, so the sign of the dot product is dropped.
    float d = std::fmin(std::fabs(Dot(a.Normalized(), b.Normalized())), 1.0f);
    return d > 1.0f - 1e-6f ? 0.0f : std::acos(d) * 2.0f * RAD2DEG;
}

Quat Nlerp(Quat a, Quat b, float t) {
    t = Clamp01(t);
    // Negating b keeps its rotation but makes the blend take the shorter way round.
    if (Dot(a, b) < 0.0f) b = {-b.x, -b.y, -b.z, -b.w};
    return Quat{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t}
        .Normalized();
}

Quat Slerp(Quat a, Quat b, float t) {
    t = Clamp01(t);
    float d = Dot(a, b);
    if (d < 0.0f) {
        b = {-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    // Close to d = 1, sin(theta) nears zero and the weights below would divide by it; the plain
    // blend is accurate enough there.
    if (d > 0.9995f) return Nlerp(a, b, t);
    float theta = std::acos(d);
    float s = std::sin(theta);
    float wa = std::sin((1.0f - t) * theta) / s, wb = std::sin(t * theta) / s;
    return Quat{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb}.Normalized();
}

Quat RotateTowards(Quat from, Quat to, float maxDegrees) {
    float angle = Angle(from, to);
    if (angle < 1e-4f) return to;
    // The limit becomes a fraction of the whole turn: 30 degrees of a 90 degree gap is t = 1/3,
    // and min stops it at the target.
    return Slerp(from, to, std::fmin(1.0f, maxDegrees / angle));
}

bool Box3::Contains(Vec3 p) const {
    Vec3 mn = Min(), mx = Max();
    return p.x >= mn.x && p.x <= mx.x && p.y >= mn.y && p.y <= mx.y && p.z >= mn.z && p.z <= mx.z;
}

bool Box3::Intersects(const Box3& o) const {
    Vec3 d = Center - o.Center, e = Extents + o.Extents;
    return std::fabs(d.x) <= e.x && std::fabs(d.y) <= e.y && std::fabs(d.z) <= e.z;
}

// The mf:: prefix is needed because the member functions Min and Max hide the free ones.
void Box3::Encapsulate(Vec3 p) { *this = FromMinMax(mf::Min(Min(), p), mf::Max(Max(), p)); }

Plane Plane::FromNormalAndPoint(Vec3 normal, Vec3 point) {
    Vec3 n = normal.Normalized();
    return {n, -Dot(n, point)};
}

bool Plane::Raycast(const Ray& ray, float& enter) const {
    float vdot = Dot(ray.Direction, Normal);
    float ndot = -Dot(ray.Origin, Normal) - Distance;
    if (std::fabs(vdot) < EPSILON) {
        enter = 0.0f;
        return false;
    }
    // From (0, 5, 0) straight down to the plane y = 0, vdot is -1 and ndot is -5, so enter is 5.
    // An origin on the plane gives 0 and counts as no hit.
    enter = ndot / vdot;
    return enter > 0.0f;
}

Mat4 Mat4::TRS(Vec3 t, Quat q, Vec3 s) {
    Mat4 r;
    float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    // Each rotation column is multiplied by one scale component, so points are scaled, then
    // rotated, then moved. q must be unit length.
    r.m[0] = (1 - 2 * (yy + zz)) * s.x;
    r.m[1] = (2 * (xy + wz)) * s.x;
    r.m[2] = (2 * (xz - wy)) * s.x;
    r.m[3] = 0;
    r.m[4] = (2 * (xy - wz)) * s.y;
    r.m[5] = (1 - 2 * (xx + zz)) * s.y;
    r.m[6] = (2 * (yz + wx)) * s.y;
    r.m[7] = 0;
    r.m[8] = (2 * (xz + wy)) * s.z;
    r.m[9] = (2 * (yz - wx)) * s.z;
    r.m[10] = (1 - 2 * (xx + yy)) * s.z;
    r.m[11] = 0;
    r.m[12] = t.x;
    r.m[13] = t.y;
    r.m[14] = t.z;
    r.m[15] = 1;
    return r;
}

Mat4 Mat4::Perspective(float fovYDeg, float aspect, float zNear, float zFar) {
    // Looks along +z (the engine's forward) and maps depth to -1..1.
    Mat4 r;
    float f = 1.0f / std::tan(fovYDeg * DEG2RAD * 0.5f);
    for (float& v : r.m) v = 0;
    r.At(0, 0) = f / aspect;
    r.At(1, 1) = f;
    // These two terms send zNear to -1 and zFar to 1 after the divide by z: for 1 and 3 they are 2
    // and -3, so z = 3 gives (6 - 3) / 3 = 1.
    r.At(2, 2) = (zFar + zNear) / (zFar - zNear);
    r.At(2, 3) = -2.0f * zFar * zNear / (zFar - zNear);
    r.At(3, 2) = 1.0f;
    return r;
}

Mat4 Mat4::Orthographic(float l, float rt, float b, float t, float n, float f) {
    Mat4 r;
    r.At(0, 0) = 2.0f / (rt - l);
    r.At(1, 1) = 2.0f / (t - b);
    r.At(2, 2) = 2.0f / (f - n);
    r.At(0, 3) = -(rt + l) / (rt - l);
    r.At(1, 3) = -(t + b) / (t - b);
    r.At(2, 3) = -(f + n) / (f - n);
    return r;
}

Mat4 Mat4::operator*(const Mat4& o) const {
    Mat4 r;
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += At(row, k) * o.At(k, c);
            r.At(row, c) = s;
        }
    return r;
}

Vec3 Mat4::MultiplyPoint(Vec3 p) const {
    float x = At(0, 0) * p.x + At(0, 1) * p.y + At(0, 2) * p.z + At(0, 3);
    float y = At(1, 0) * p.x + At(1, 1) * p.y + At(1, 2) * p.z + At(1, 3);
    float z = At(2, 0) * p.x + At(2, 1) * p.y + At(2, 2) * p.z + At(2, 3);
    float w = At(3, 0) * p.x + At(3, 1) * p.y + At(3, 2) * p.z + At(3, 3);
    // A w near zero has no finite point, so the undivided coordinates are returned.
    if (std::fabs(w) > 1e-12f && w != 1.0f) return {x / w, y / w, z / w};
    return {x, y, z};
}

Vec3 Mat4::MultiplyVector(Vec3 v) const {
    return {At(0, 0) * v.x + At(0, 1) * v.y + At(0, 2) * v.z, At(1, 0) * v.x + At(1, 1) * v.y + At(1, 2) * v.z,
            At(2, 0) * v.x + At(2, 1) * v.y + At(2, 2) * v.z};
}

Mat4 Mat4::Inverse() const {
    // Gauss-Jordan elimination with partial pivoting.
    float a[4][8];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            a[r][c] = At(r, c);
            a[r][c + 4] = r == c ? 1.0f : 0.0f;
        }
    for (int c = 0; c < 4; ++c) {
        int pivot = c;
        for (int r = c + 1; r < 4; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
        // A singular matrix, such as one with a zero scale, yields identity, so callers cannot
        // tell it from a real result.
        if (std::fabs(a[pivot][c]) < 1e-12f) return Identity();
        if (pivot != c)
            for (int k = 0; k < 8; ++k) std::swap(a[c][k], a[pivot][k]);
        float inv = 1.0f / a[c][c];
        for (int k = 0; k < 8; ++k) a[c][k] *= inv;
        // Clearing column c in the other rows turns the left half into identity, which leaves the
        // inverse in the right half.
        for (int r = 0; r < 4; ++r) {
            if (r == c) continue;
            float f = a[r][c];
            for (int k = 0; k < 8; ++k) a[r][k] -= f * a[c][k];
        }
    }
    Mat4 out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out.At(r, c) = a[r][c + 4];
    return out;
}

}  // namespace mf
