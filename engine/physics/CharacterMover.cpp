#include "engine/physics/CharacterMover.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/PhysicsWorld.h"

namespace mf {

using namespace physics_detail;

MF_REFLECT(CharacterMover) {
    t.Base<Collider>();
    t.Field<&CharacterMover::_radius>("Radius");
    t.Field<&CharacterMover::_height>("Height");
    t.Field<&CharacterMover::_center>("Center");
    t.Field<&CharacterMover::_stepOffset>("StepOffset");
    t.Field<&CharacterMover::_skinWidth>("SkinWidth");
    t.Field<&CharacterMover::_slopeLimit>("SlopeLimit");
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
    s.Type = ColliderShape::Kind::UprightCapsule;
    s.Center = _center;
    s.Radius = _radius;
    s.Height = _height;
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
    const btCollisionObject* Self;
    const SceneObject& Owner;
    const PhysicsSettings& Settings;
    int Layer;
    btVector3 Normal{0, 0, 0};

    SweepCallback(const btCollisionObject* s, const SceneObject& o, const PhysicsSettings& ps, int l)
        : Self(s), Owner(o), Settings(ps), Layer(l) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (object == Self) return false;
        if (!(static_cast<uint32_t>(proxy->m_collisionFilterGroup) & Settings.LayerMasks[Layer])) return false;
        const Slot* s = SlotOf(object);
        switch (s->Kind) {
            case SlotKind::Trigger: return false;
            case SlotKind::Body: {
                const auto* b = static_cast<const BodySlot*>(s);
                return !b->Dynamic && !b->Children.empty();
            }
            default: return !InHierarchy(static_cast<const ColliderSlot*>(s)->ColliderComponent->GetObject(), Owner);
        }
    }

    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : 0;
        const Collider* c = ColliderOf(r.m_hitCollisionObject, child);
        if (!c || !Settings.LayersCollide(Layer, c->Layer()) || InHierarchy(c->GetObject(), Owner))
            return m_closestHitFraction;
        if (r.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        Normal = normalInWorldSpace ? r.m_hitNormalLocal
                                    : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        return r.m_hitFraction;
    }
};

struct Mover {
    btCollisionWorld& World;
    const btConvexShape& Shape;
    const btCollisionObject* Self;
    const SceneObject& Owner;
    const PhysicsSettings& Settings;
    int Layer;
    btScalar Skin;
    btScalar Walkable;  // cosine of the slope limit
    CollisionFlags Flags = CollisionFlags::None;
    bool Landed = false;  // the down pass ended on something
    btVector3 Ground{0, 1, 0};

    // Sweeps from `pos` along `motion`; false when nothing is in the way.
    bool Sweep(const btVector3& pos, const btVector3& motion, btScalar& fraction, btVector3& normal) {
        SweepCallback cb(Self, Owner, Settings, Layer);
        btTransform from(btQuaternion::getIdentity(), pos), to(btQuaternion::getIdentity(), pos + motion);
        World.convexSweepTest(&Shape, from, to, cb, 0);
        if (!cb.hasHit()) return false;
        fraction = cb.m_closestHitFraction;
        normal = cb.Normal.length2() > 1e-12f ? cb.Normal.normalized() : -motion.normalized();
        return true;
    }

    void Touch(const btVector3& n, Pass pass) {
        if (pass == Pass::Up)
            Flags |= CollisionFlags::Above;
        else if (pass == Pass::Down || n.y() >= Walkable)
            Flags |= CollisionFlags::Below;
        else if (n.y() <= -Walkable)
            Flags |= CollisionFlags::Above;
        else
            Flags |= CollisionFlags::Sides;
        if (pass == Pass::Down) {
            Landed = true;
            Ground = n;
        }
    }

    // Moves `pos` along `motion`, keeping `Skin` away from what it meets. Each sweep looks a little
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
            btScalar probe = length + 2 * Skin;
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
            btScalar travel = std::clamp<btScalar>(hit - Skin / facing, 0, length);
            pos += dir * travel;
            if ((hit - travel) * facing > Skin * 1.5f) return;  // what lies ahead is beyond the move's end
            if (report) Touch(n, pass);
            if (pass != Pass::Side) return;

            // Steep slopes act as walls: slide along them level, never up them.
            if (n.y() < Walkable) {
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
        Flags = CollisionFlags::None;
        Landed = false;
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
        const btScalar probe = 2 * Skin;
        if (Sweep(pos, btVector3(0, -probe, 0), fraction, n) && probe * fraction * std::fabs(n.y()) <= Skin * 1.5f)
            Touch(n.y() < 0 ? -n : n, Pass::Down);
    }
};

}  // namespace

CollisionFlags CharacterMover::Move(Vec3 displacement) {
    Transform& t = GetTransform();
    const float dt = GetTime().FrameTime;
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

    const btVector3 start = ObjectPose(GetObject()) * c.Offset.getOrigin();
    btVector3 pos;
    Mover m{w.World,
            *static_cast<const btConvexShape*>(c.Shape.get()),
            c.Object.get(),
            GetObject(),
            w.Settings,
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
    if (lift > 0 && pos.y() - start.y() - up > 2 * m.Skin && !(m.Landed && m.Ground.y() >= m.Walkable))
        pos = m.Try(start, horizontal, up, down, 0);

    const Vec3 moved = ToVec3(pos - start);
    t.SetPosition(t.Position() + moved);
    w.PlaceStandalone(c);
    w.MarkSeen(c);
    _flags = m.Flags;
    _velocity = dt > 0 ? moved / dt : Vec3();
    return _flags;
}

}  // namespace mf
