// Bullet shapes for colliders, and the rules that decide which Bullet objects meet.
#include <algorithm>
#include <cmath>

#include "engine/physics/PhysicsInternal.h"

namespace mf::physics_detail {

namespace {

// Bullet keeps a margin inside boxes and hulls for robust contacts; thin shapes get a thinner one so
// a flat plate stays flat.
float MarginFor(float smallestHalfExtent, float preferred) {
    return std::max(0.0f, std::min(preferred, smallestHalfExtent * 0.5f));
}

}  // namespace

std::unique_ptr<btCollisionShape> BuildShape(const ColliderShape& s, Vec3 scale, btTransform& offset, float& volume) {
    const Vec3 a = Abs(scale);
    offset.setIdentity();
    offset.setOrigin(ToBt(mf::Scale(scale, s.Center)));
    switch (s.Type) {
        case ColliderShape::Kind::Box: {
            Vec3 half = mf::Scale(a, Abs(s.Size)) * 0.5f;
            auto box = std::make_unique<btBoxShape>(ToBt(half));
            box->setMargin(MarginFor(std::min({half.x, half.y, half.z}), 0.04f));
            volume = 8.0f * half.x * half.y * half.z;
            return box;
        }
        case ColliderShape::Kind::Sphere: {
            float r = std::fabs(s.Radius) * std::max({a.x, a.y, a.z});
            volume = 4.0f / 3.0f * PI * r * r * r;
            return std::make_unique<btSphereShape>(r);
        }
        case ColliderShape::Kind::Capsule: {
            int axis = ClampInt(s.Direction, 0, 2);
            float across = std::max(a[(axis + 1) % 3], a[(axis + 2) % 3]);
            float r = std::fabs(s.Radius) * across;
            float cylinder = std::max(0.0f, std::fabs(s.Height) * a[axis] - 2.0f * r);
            volume = PI * r * r * cylinder + 4.0f / 3.0f * PI * r * r * r;
            if (axis == 0) return std::make_unique<btCapsuleShapeX>(r, cylinder);
            if (axis == 2) return std::make_unique<btCapsuleShapeZ>(r, cylinder);
            return std::make_unique<btCapsuleShape>(r, cylinder);
        }
        case ColliderShape::Kind::UprightCapsule: {
            float r = std::fabs(s.Radius) * std::max(a.x, a.z);
            float cylinder = std::max(0.0f, std::fabs(s.Height) * a.y - 2.0f * r);
            volume = PI * r * r * cylinder + 4.0f / 3.0f * PI * r * r * r;
            return std::make_unique<btCapsuleShape>(r, cylinder);
        }
        case ColliderShape::Kind::ConvexHull: {
            if (!s.Points || s.Points->empty()) {
                volume = 0;
                return std::make_unique<btSphereShape>(0.0f);
            }
            // Centre the hull on its box, so a body's centre of mass comes out where the hull is.
            Vec3 mn = mf::Scale(scale, s.Points->front()), mx = mn;
            for (Vec3 p : *s.Points) {
                mn = Min(mn, mf::Scale(scale, p));
                mx = Max(mx, mf::Scale(scale, p));
            }
            Vec3 centre = (mn + mx) * 0.5f;
            auto hull = std::make_unique<btConvexHullShape>();
            for (Vec3 p : *s.Points) hull->addPoint(ToBt(mf::Scale(scale, p) - centre), false);
            hull->recalcLocalAabb();
            // Face planes for exact ray tests (see RayTests.cpp).
            hull->initializePolyhedralFeatures();
            Vec3 half = (mx - mn) * 0.5f;
            hull->setMargin(MarginFor(std::max({half.x, half.y, half.z}), 0.01f));
            offset.setOrigin(ToBt(centre));
            volume = 8.0f * half.x * half.y * half.z;
            return hull;
        }
    }
    volume = 0;
    return std::make_unique<btSphereShape>(0.0f);
}

Collider* ColliderOf(const btCollisionObject* object, int childIndex) {
    Slot* s = SlotOf(object);
    if (!s) return nullptr;
    if (s->Kind != SlotKind::Body) return static_cast<ColliderSlot*>(s)->ColliderComponent;
    auto* b = static_cast<BodySlot*>(s);
    if (b->Children.empty()) return nullptr;
    if (childIndex < 0 || childIndex >= static_cast<int>(b->Children.size())) childIndex = 0;
    return b->Children[childIndex]->ColliderComponent;
}

bool Dispatcher::needsCollision(const btCollisionObject* a, const btCollisionObject* b) {
    // Bullet skips pairs of objects that are both at rest, but a trigger must still notice the static
    // saw a character carries, or a sleeping loose piece lying inside it.
    if (SlotOf(a)->Kind == SlotKind::Trigger || SlotOf(b)->Kind == SlotKind::Trigger) return true;
    return btCollisionDispatcher::needsCollision(a, b);
}

bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const {
    if (!(a->m_collisionFilterGroup & b->m_collisionFilterMask) ||
        !(b->m_collisionFilterGroup & a->m_collisionFilterMask))
        return false;
    Slot* sa = SlotOf(a);
    Slot* sb = SlotOf(b);
    auto emptyBody = [](const Slot* s) {
        return s->Kind == SlotKind::Body && static_cast<const BodySlot*>(s)->Children.empty();
    };
    if (emptyBody(sa) || emptyBody(sb)) return false;
    bool ta = sa->Kind == SlotKind::Trigger;
    bool tb = sb->Kind == SlotKind::Trigger;
    if (ta && tb) return false;
    if (ta || tb) {
        const auto* trigger = static_cast<const ColliderSlot*>(ta ? sa : sb);
        const Slot* other = ta ? sb : sa;
        if (other->Kind == SlotKind::Body) return trigger->Attached != static_cast<const BodySlot*>(other)->Rb;
        return &static_cast<const ColliderSlot*>(other)->ColliderComponent->GetObject() !=
               &trigger->ColliderComponent->GetObject();
    }
    // Solid pairs matter only when the simulation moves one of them; the character mover does its
    // own sweeps against scenery.
    auto dynamic = [](const Slot* s) { return s->Kind == SlotKind::Body && static_cast<const BodySlot*>(s)->Dynamic; };
    return dynamic(sa) || dynamic(sb);
}

}  // namespace mf::physics_detail
