// Exact ray tests against the shapes colliders are made of. Bullet finds the candidates through its
// broadphase; these replace its general convex cast (a GJK search), which costs the mower a couple of
// microseconds for every blade under a saw disc.
#include <cmath>
#include <limits>

#include <BulletCollision/CollisionShapes/btConvexPolyhedron.h>

#include "engine/physics/PhysicsInternal.h"

namespace mf::physics_detail {

namespace {

// Direction components and plane denominators below this count as zero, as does the capsule test's
// squared length, so the tests do not divide by values that close to zero.
constexpr btScalar PARALLEL = 1e-9f;

// Entry of a ray (origin o, unit direction d) into a ball; false when it misses or starts inside.
bool RayBall(const btVector3& o, const btVector3& d, const btVector3& centre, btScalar radius, btScalar& t,
             btVector3& n) {
    btVector3 oc = o - centre;
    btScalar c = oc.length2() - radius * radius;
    // A start exactly on the surface counts as inside too, so it gives no hit.
    if (c <= 0) return false;
    btScalar b = oc.dot(d);
    // As d has length 1, the distances solve t² + 2bt + c = 0. From (0,0,-5) along +z at a ball of
    // radius 1 round the origin, c = 24, b = -5 and disc = 1, so t = 5 - 1 = 4 and the normal is
    // (0,0,-1).
    btScalar disc = b * b - c;
    // The start is outside here, so b > 0 means that the ball lies behind the ray.
    if (disc < 0 || b > 0) return false;
    t = -b - std::sqrt(disc);
    n = (oc + d * t) / radius;
    return true;
}

// Clips the ray against the three pairs of faces of a box centred on the origin, keeping the
// latest entry and the earliest exit. With half = (1,1,1), a ray from (-3,0,0) along +x gets enter
// = 2 and exit = 4 from x, while y and z are parallel and inside, so t = 2 and n = (-1,0,0).
bool RayBox(const btVector3& o, const btVector3& d, const btVector3& half, btScalar& t, btVector3& n) {
    btScalar enter = -std::numeric_limits<btScalar>::infinity(), exit = std::numeric_limits<btScalar>::infinity();
    int axis = -1;
    btScalar side = 0;
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(d[i]) < PARALLEL) {
            if (std::fabs(o[i]) > half[i]) return false;
            continue;
        }
        btScalar inv = 1 / d[i];
        btScalar t1 = (-half[i] - o[i]) * inv, t2 = (half[i] - o[i]) * inv;
        // Sign of the face the ray reaches first on this axis: the negative one, unless the ray
        // runs backwards and the two distances have to be swapped.
        btScalar s = -1;
        if (t1 > t2) {
            std::swap(t1, t2);
            s = 1;
        }
        if (t1 > enter) {
            enter = t1;
            axis = i;
            side = s;
        }
        exit = std::min(exit, t2);
        if (enter > exit) return false;
    }
    // A negative entry also rules out a box that lies wholly behind the start.
    if (axis < 0 || enter < 0) return false;  // parallel inside, or starting inside
    t = enter;
    n = btVector3(0, 0, 0);
    n[axis] = side;
    return true;
}

// Takes the nearest of three hits: the cylinder's side and a ball at each end. halfHeight reaches
// from the middle to a ball's centre, so the radius comes on top of it.
bool RayCapsule(const btVector3& o, const btVector3& d, int upAxis, btScalar halfHeight, btScalar radius, btScalar& t,
                btVector3& n) {
    btVector3 a(0, 0, 0), b(0, 0, 0);
    a[upAxis] = -halfHeight;
    b[upAxis] = halfHeight;
    // Starting inside: within radius of the segment.
    btScalar along = std::clamp<btScalar>(o[upAxis], -halfHeight, halfHeight);
    btVector3 nearest = a;
    nearest[upAxis] = along;
    if ((o - nearest).length2() <= radius * radius) return false;

    bool found = false;
    btScalar best = std::numeric_limits<btScalar>::infinity();
    // The side: the ray against the infinite cylinder, kept where it lies between the caps.
    btVector3 op = o, dp = d;
    // Without the component along the axis this is a ray against a circle. dp may now be shorter
    // than 1, so the quadratic keeps its leading factor qa.
    op[upAxis] = 0;
    dp[upAxis] = 0;
    btScalar qa = dp.length2();
    // A ray along the axis never crosses the side; only the caps can stop it.
    if (qa > PARALLEL) {
        btScalar qb = op.dot(dp), qc = op.length2() - radius * radius;
        btScalar disc = qb * qb - qa * qc;
        if (disc >= 0) {
            btScalar ts = (-qb - std::sqrt(disc)) / qa;
            btScalar y = o[upAxis] + d[upAxis] * ts;
            // Beyond the cap centres the infinite cylinder is not part of the capsule, so such a
            // hit is dropped and the balls decide.
            if (ts >= 0 && y >= -halfHeight && y <= halfHeight) {
                best = ts;
                n = (op + dp * ts) / radius;
                found = true;
            }
        }
    }
    // The caps.
    btScalar tc;
    btVector3 nc;
    if (RayBall(o, d, a, radius, tc, nc) && tc < best) {
        best = tc;
        n = nc;
        found = true;
    }
    if (RayBall(o, d, b, radius, tc, nc) && tc < best) {
        best = tc;
        n = nc;
        found = true;
    }
    t = best;
    return found;
}

// A hull is the space behind all its face planes, so the ray is inside between the last plane it
// enters and the first it leaves.
bool RayHull(const btConvexPolyhedron& hull, const btVector3& o, const btVector3& d, btScalar& t, btVector3& n) {
    btScalar enter = -std::numeric_limits<btScalar>::infinity(), exit = std::numeric_limits<btScalar>::infinity();
    btVector3 enterNormal(0, 0, 0);
    for (int i = 0; i < hull.m_faces.size(); ++i) {
        const btFace& f = hull.m_faces[i];
        btVector3 normal(f.m_plane[0], f.m_plane[1], f.m_plane[2]);
        btScalar dist = normal.dot(o) + f.m_plane[3];  // > 0 outside this face
        btScalar denom = normal.dot(d);
        if (std::fabs(denom) < PARALLEL) {
            if (dist > 0) return false;
            continue;
        }
        btScalar tf = -dist / denom;
        // Against the normal the ray goes in through this plane; along it, the ray comes out.
        if (denom < 0) {
            if (tf > enter) {
                enter = tf;
                enterNormal = normal;
            }
        } else {
            exit = std::min(exit, tf);
        }
        if (enter > exit) return false;
    }
    if (!(enter >= 0)) return false;  // starting inside (or no entering face at all)
    t = enter;
    n = enterNormal;
    return true;
}

// Bullet's own test, for shapes the exact tests above do not know.
bool RayGeneral(const btCollisionObject* object, const btCollisionShape& shape, const btTransform& pose,
                const btVector3& from, const btVector3& d, btScalar maxDistance, btScalar& t, btVector3& n) {
    // Works in world space, unlike the exact tests, so it takes the ray before it is turned into
    // the shape's frame.
    btCollisionWorld::ClosestRayResultCallback cb(from, from + d * maxDistance);
    btTransform rayFrom(btQuaternion::getIdentity(), from), rayTo(btQuaternion::getIdentity(), from + d * maxDistance);
    btCollisionWorld::rayTestSingle(rayFrom, rayTo, const_cast<btCollisionObject*>(object), &shape, pose, cb);
    if (!cb.hasHit()) return false;
    // Bullet reports a fraction of the whole segment: 0.25 with a maxDistance of 20 is a distance
    // of 5.
    t = cb.m_closestHitFraction * maxDistance;
    n = cb.m_hitNormalWorld;
    return true;
}

}  // namespace

// Picks the test by shape type. dir must have length 1, or t would not be a distance to hold
// against maxDistance. On a miss, distance and normal stay as they were.
bool RayShape(const btCollisionObject* object, const btCollisionShape& shape, const btTransform& pose,
              const btVector3& from, const btVector3& dir, btScalar maxDistance, btScalar& distance,
              btVector3& normal) {
    const btVector3 o = pose.invXform(from);
    // A vector times the basis is the same as the transposed basis times the vector, which undoes
    // the rotation.
    const btVector3 d = dir * pose.getBasis();  // into the shape's frame
    btScalar t = 0;
    btVector3 n;
    bool hit;
    switch (shape.getShapeType()) {
        case BOX_SHAPE_PROXYTYPE:
            hit = RayBox(o, d, static_cast<const btBoxShape&>(shape).getHalfExtentsWithMargin(), t, n);
            break;
        case SPHERE_SHAPE_PROXYTYPE:
            hit = RayBall(o, d, btVector3(0, 0, 0), static_cast<const btSphereShape&>(shape).getRadius(), t, n);
            break;
        case CAPSULE_SHAPE_PROXYTYPE: {
            const auto& c = static_cast<const btCapsuleShape&>(shape);
            hit = RayCapsule(o, d, c.getUpAxis(), c.getHalfHeight(), c.getRadius(), t, n);
            break;
        }
        case CONVEX_HULL_SHAPE_PROXYTYPE: {
            const btConvexPolyhedron* hull = static_cast<const btConvexHullShape&>(shape).getConvexPolyhedron();
            // Fewer than four flat faces cannot enclose a volume, and the hull may have no face
            // data at all; Bullet's own test takes over in both cases.
            if (!hull || hull->m_faces.size() < 4)
                return RayGeneral(object, shape, pose, from, dir, maxDistance, distance, normal);
            hit = RayHull(*hull, o, d, t, n);
            break;
        }
        default: return RayGeneral(object, shape, pose, from, dir, maxDistance, distance, normal);
    }
    if (!hit || t > maxDistance) return false;
    distance = t;
    normal = pose.getBasis() * n;
    return true;
}

}  // namespace mf::physics_detail
