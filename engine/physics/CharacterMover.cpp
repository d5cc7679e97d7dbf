#include "engine/physics/CharacterMover.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/PhysicsWorld.h"

namespace mf {

using namespace physics_detail;

MF_REFLECT(CharacterMover) {
    t.Base<Collider>();
    t.Field<&CharacterMover::_radius>("radius");
    t.Field<&CharacterMover::_height>("height");
    t.Field<&CharacterMover::_center>("center");
    t.Field<&CharacterMover::_stepOffset>("stepOffset");
    t.Field<&CharacterMover::_skinWidth>("skinWidth");
    t.Field<&CharacterMover::_slopeLimit>("slopeLimit");
}

void CharacterMover::SetRadius(float radius) {
    _radius = radius;
    ShapeChanged();
}

void CharacterMover::SetHeight(float height) {
    _height = height;
    ShapeChanged();
}

void CharacterMover::SetCenter(Vec3 center) {
    _center = center;
    ShapeChanged();
}

ColliderShape CharacterMover::Shape() const {
    ColliderShape s;
    s.kind = ColliderShape::Kind::UprightCapsule;
    s.center = _center;
    s.radius = _radius;
    s.height = _height;
    return s;
}

namespace {

constexpr int MAX_SLIDES = 4;
constexpr btScalar MIN_MOVE = 1e-5f;

enum class Pass { Up, Side, Down };

bool InHierarchy(const SceneObject& object, const SceneObject& root) {
    return &object == &root || object.IsDescendantOf(&root);
}

// The closest solid thing the capsule would hit. The mover walks through triggers, dynamic bodies
// (they get pushed instead) and whatever it carries.
struct SweepCallback : btCollisionWorld::ConvexResultCallback {
    const btCollisionObject* self;
    const SceneObject& owner;
    const PhysicsSettings& settings;
    int layer;
    btVector3 normal{0, 0, 0};

    SweepCallback(const btCollisionObject* s, const SceneObject& o, const PhysicsSettings& ps, int l)
        : self(s), owner(o), settings(ps), layer(l) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (object == self) return false;
        if (!(static_cast<uint32_t>(proxy->m_collisionFilterGroup) & settings.LayerMasks[layer])) return false;
        const Slot* s = SlotOf(object);
        switch (s->kind) {
            case SlotKind::Trigger: return false;
            case SlotKind::Body: {
                const auto* b = static_cast<const BodySlot*>(s);
                return !b->dynamic && !b->children.empty();
            }
            default: return !InHierarchy(static_cast<const ColliderSlot*>(s)->collider->GetObject(), owner);
        }
    }

    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : 0;
        const Collider* c = ColliderOf(r.m_hitCollisionObject, child);
        if (!c || !settings.LayersCollide(layer, c->Layer()) || InHierarchy(c->GetObject(), owner))
            return m_closestHitFraction;
        if (r.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        normal = normalInWorldSpace ? r.m_hitNormalLocal
                                    : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        return r.m_hitFraction;
    }
};

struct Mover {
    btCollisionWorld& world;
    const btConvexShape& shape;
    const btCollisionObject* self;
    const SceneObject& owner;
    const PhysicsSettings& settings;
    int layer;
    btScalar skin;
    btScalar walkable;  // cosine of the slope limit
    CollisionFlags flags = CollisionFlags::None;
    bool landed = false;  // the down pass ended on something
    btVector3 ground{0, 1, 0};

    // Sweeps from `pos` along `motion`; false when nothing is in the way.
    bool Sweep(const btVector3& pos, const btVector3& motion, btScalar& fraction, btVector3& normal) {
        SweepCallback cb(self, owner, settings, layer);
        btTransform from(btQuaternion::getIdentity(), pos), to(btQuaternion::getIdentity(), pos + motion);
        world.convexSweepTest(&shape, from, to, cb, 0);
        if (!cb.hasHit()) return false;
        fraction = cb.m_closestHitFraction;
        normal = cb.normal.length2() > 1e-12f ? cb.normal.normalized() : -motion.normalized();
        return true;
    }

    void Touch(const btVector3& n, Pass pass) {
        if (pass == Pass::Up)
            flags |= CollisionFlags::Above;
        else if (pass == Pass::Down || n.y() >= walkable)
            flags |= CollisionFlags::Below;
        else if (n.y() <= -walkable)
            flags |= CollisionFlags::Above;
        else
            flags |= CollisionFlags::Sides;
        if (pass == Pass::Down) {
            landed = true;
            ground = n;
        }
    }

    // Moves `pos` along `motion`, keeping `skin` away from what it meets. Each sweep looks a little
    // beyond the end of the motion, so a surface the move ends right next to still counts as touched
    // (the ground under a walking character). In the side pass the rest of the motion then slides
    // along the surfaces met, following the crease between two walls.
    void Along(btVector3& pos, btVector3 motion, Pass pass, bool report = true) {
        const btVector3 wanted = motion;
        btVector3 planes[MAX_SLIDES];
        int planeCount = 0;
        for (int i = 0; i < MAX_SLIDES; ++i) {
            btScalar length = motion.length();
            if (length < MIN_MOVE) return;
            btVector3 dir = motion / length;
            btScalar probe = length + 2 * skin;
            btScalar fraction;
            btVector3 n;
            if (!Sweep(pos, dir * probe, fraction, n)) {
                pos += motion;
                return;
            }
            if (n.dot(dir) > 0) n = -n;
            // Back off along the motion so the gap measured across the surface is the skin width.
            btScalar facing = std::max<btScalar>(-n.dot(dir), 0.1f);
            btScalar hit = probe * fraction;
            btScalar travel = std::clamp<btScalar>(hit - skin / facing, 0, length);
            pos += dir * travel;
            if ((hit - travel) * facing > skin * 1.5f) return;  // what lies ahead is beyond the move's end
            if (report) Touch(n, pass);
            if (pass != Pass::Side) return;

            // Steep slopes act as walls: slide along them level, never up them.
            if (n.y() < walkable) {
                n.setY(0);
                if (n.length2() < 1e-8f) return;
                n.normalize();
            }
            btVector3 rest = dir * (length - travel);
            rest -= n * rest.dot(n);
            for (int k = 0; k < planeCount; ++k) {
                if (rest.dot(planes[k]) >= 0) continue;
                btVector3 crease = planes[k].cross(n);
                if (crease.length2() < 1e-8f) return;
                crease.normalize();
                rest = crease * rest.dot(crease);
            }
            planes[planeCount++] = n;
            // Never turn back against the wanted direction.
            if (rest.dot(wanted) <= 0) return;
            motion = rest;
        }
    }

    // One try at the whole move: lift by `lift`, slide, come down by the lift and the downward part.
    btVector3 Try(btVector3 pos, const btVector3& horizontal, btScalar up, btScalar down, btScalar lift) {
        flags = CollisionFlags::None;
        landed = false;
        // Rising by the step height is not the caller's doing: a ceiling only counts when it blocks
        // the upward part of the displacement.
        const btScalar before = pos.y();
        if (up + lift > 0) Along(pos, btVector3(0, up + lift, 0), Pass::Up, up > 0);
        const btScalar stepUsed = std::max<btScalar>(0, pos.y() - before - up);
        Along(pos, horizontal, Pass::Side);
        if (stepUsed + down >= MIN_MOVE)
            Along(pos, btVector3(0, -(stepUsed + down), 0), Pass::Down);
        else
            FeelGround(pos);
        return pos;
    }

    // Reports ground within the skin width below without moving.
    void FeelGround(const btVector3& pos) {
        btScalar fraction;
        btVector3 n;
        const btScalar probe = 2 * skin;
        if (Sweep(pos, btVector3(0, -probe, 0), fraction, n) && probe * fraction * std::fabs(n.y()) <= skin * 1.5f)
            Touch(n.y() < 0 ? -n : n, Pass::Down);
    }
};

}  // namespace

CollisionFlags CharacterMover::Move(Vec3 displacement) {
    Transform& t = GetTransform();
    const float dt = GetTime().frameTime;
    if (!_slot || !_world) {
        t.Translate(displacement);
        _flags = CollisionFlags::None;
        _velocity = dt > 0 ? displacement / dt : Vec3();
        return _flags;
    }
    PhysicsWorld::Impl& w = *_world->_impl;
    // Scenery moved by code this frame must be where it is now.
    w.SyncIfAuto();
    ColliderSlot& c = *_slot;

    const btVector3 start = ObjectPose(GetObject()) * c.offset.getOrigin();
    btVector3 pos;
    Mover m{w.world,
            *static_cast<const btConvexShape*>(c.shape.get()),
            c.object.get(),
            GetObject(),
            w.settings,
            GetObject().Layer(),
            std::max(_skinWidth, 0.001f),
            std::cos(Clamp(_slopeLimit, 0.0f, 90.0f) * DEG2RAD)};

    const btVector3 horizontal(displacement.x, 0, displacement.z);
    const btScalar up = std::max(displacement.y, 0.0f);
    const btScalar down = std::max(-displacement.y, 0.0f);
    const btScalar lift = (horizontal.length2() > MIN_MOVE * MIN_MOVE && _stepOffset > 0) ? _stepOffset : 0;
    pos = m.Try(start, horizontal, up, down, lift);
    // A step is climbed only onto something walkable: the rounded bottom must not creep up a ledge
    // edge that is too high. Then the move is made again without stepping.
    if (lift > 0 && pos.y() - start.y() - up > 2 * m.skin && !(m.landed && m.ground.y() >= m.walkable))
        pos = m.Try(start, horizontal, up, down, 0);

    const Vec3 moved = ToVec3(pos - start);
    t.SetPosition(t.Position() + moved);
    w.PlaceStandalone(c);
    w.MarkSeen(c);
    _flags = m.flags;
    _velocity = dt > 0 ? moved / dt : Vec3();
    return _flags;
}

}  // namespace mf
