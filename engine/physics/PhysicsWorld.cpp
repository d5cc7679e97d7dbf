#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>

#include "engine/physics/CharacterMover.h"
#include "engine/physics/PhysicsInternal.h"

namespace mf {

using namespace physics_detail;

namespace {

std::atomic<uint64_t> g_bulletAllocations{0};

void* CountingAlloc(size_t size) {
    g_bulletAllocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size);
}
void CountingFree(void* memory) { std::free(memory); }

// Bullet's own allocator is malloc / free, so switching to the counting pair at any time keeps every
// allocation matched with its release.
void InstallAllocationCounter() {
    static const bool installed = [] {
        btAlignedAllocSetCustom(CountingAlloc, CountingFree);
        return true;
    }();
    (void)installed;
}

bool Near(const btTransform& a, const btTransform& b) {
    const btScalar eps = 1e-5f;
    if ((a.getOrigin() - b.getOrigin()).length2() > eps * eps) return false;
    btQuaternion qa = a.getRotation(), qb = b.getRotation();
    return std::fabs(std::fabs(qa.dot(qb)) - 1.0f) < 1e-6f;
}

// Drag as a rate per second, applied as v / (1 + drag * dt) each step; Bullet damps by
// (1 - damping)^dt, so convert for the step length in use.
btScalar DampingFor(float drag, float dt) {
    if (!(drag > 0) || !(dt > 0)) return 0;
    double perStep = 1.0 / (1.0 + static_cast<double>(drag) * dt);
    return static_cast<btScalar>(std::clamp(1.0 - std::pow(perStep, 1.0 / dt), 0.0, 1.0));
}

// Visits what Bullet's broadphase finds along the ray and keeps the closest collider on the mask.
struct RayCast : btBroadphaseRayCallback {
    btVector3 from, dir;
    btScalar best;
    uint32_t layerMask;
    bool hitTriggers;
    Collider* collider = nullptr;
    btVector3 normal{0, 0, 0};

    RayCast(const btVector3& origin, const btVector3& unitDir, btScalar length, uint32_t mask, bool triggers)
        : from(origin), dir(unitDir), best(length), layerMask(mask), hitTriggers(triggers) {
        for (int i = 0; i < 3; ++i) {
            m_rayDirectionInverse[i] = dir[i] == 0 ? BT_LARGE_FLOAT : 1 / dir[i];
            m_signs[i] = m_rayDirectionInverse[i] < 0;
        }
        m_lambda_max = length;
    }

    void Test(const btCollisionObject* object, const btCollisionShape& shape, const btTransform& pose, Collider* c) {
        btScalar t;
        btVector3 n;
        if (RayShape(object, shape, pose, from, dir, best, t, n) && (t < best || !collider)) {
            best = t;
            normal = n;
            collider = c;
        }
    }

    bool process(const btBroadphaseProxy* proxy) override {
        if (!(static_cast<uint32_t>(proxy->m_collisionFilterGroup) & layerMask)) return true;
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        const Slot* s = SlotOf(object);
        if (s->kind == SlotKind::Trigger && !hitTriggers) return true;
        if (s->kind != SlotKind::Body) {
            Test(object, *object->getCollisionShape(), object->getWorldTransform(),
                 static_cast<const ColliderSlot*>(s)->collider);
            return true;
        }
        // A body's colliders may sit on different layers; the body only carries their union.
        const auto* b = static_cast<const BodySlot*>(s);
        if (!b->compound) return true;
        for (size_t i = 0; i < b->children.size(); ++i) {
            const ColliderSlot* c = b->children[i];
            if (!(LayerBit(c->layer) & layerMask)) continue;
            Test(object, *c->shape, object->getWorldTransform() * b->compound->getChildTransform(static_cast<int>(i)),
                 c->collider);
        }
        return true;
    }
};

}  // namespace

// ---- the world ------------------------------------------------------------------------------

PhysicsWorld::Impl::Impl(const PhysicsSettings& s) : settings(s), stepDt(s.FixedStep) {
    world.setGravity(ToBt(settings.Gravity));
    world.getPairCache()->setOverlapFilterCallback(&filter);
    // Scenery does not move by itself: its boxes are refreshed when code moves it (see Sync).
    world.setForceUpdateAllAabbs(false);
}

PhysicsWorld::Impl::~Impl() {
    // Bullet objects must leave the world before they or the world go away.
    for (ColliderSlot* c : colliders) {
        if (c->object) world.removeCollisionObject(c->object.get());
        c->collider->_slot = nullptr;
        c->collider->_world = nullptr;
    }
    for (BodySlot* b : bodies) {
        if (b->inWorld) world.removeRigidBody(b->body.get());
        b->rb->_slot = nullptr;
        b->rb->_world = nullptr;
    }
    for (ColliderSlot* c : colliders) delete c;
    for (BodySlot* b : bodies) delete b;
}

void PhysicsWorld::Impl::AddWatch(Slot& slot, const SceneObject& object) {
    slot.watch = static_cast<int>(watches.size());
    watches.push_back({&object, object.GetTransform().Version(), object.Layer(), &slot});
}

void PhysicsWorld::Impl::RemoveWatch(Slot& slot) {
    int i = slot.watch;
    if (i < 0) return;
    watches[i] = watches.back();
    watches[i].slot->watch = i;
    watches.pop_back();
    slot.watch = -1;
}

void PhysicsWorld::Impl::MarkSeen(const Slot& slot) {
    Watch& w = watches[slot.watch];
    w.version = w.object->GetTransform().Version();
    w.layer = w.object->Layer();
}

void PhysicsWorld::Impl::FilterOf(const ColliderSlot& c, int& group, int& mask) const {
    group = static_cast<int>(LayerBit(c.layer));
    mask = static_cast<int>(settings.LayerMasks[c.layer]);
}

void PhysicsWorld::Impl::FilterOf(const BodySlot& b, int& group, int& mask) const {
    uint32_t g = 0, m = 0;
    for (const ColliderSlot* c : b.children) {
        g |= LayerBit(c->layer);
        m |= settings.LayerMasks[c->layer];
    }
    if (b.children.empty()) {
        int layer = b.rb->GetObject().Layer();
        g = LayerBit(layer);
        m = settings.LayerMasks[layer];
    }
    group = static_cast<int>(g);
    mask = static_cast<int>(m);
}

Rigidbody* PhysicsWorld::Impl::OwnerBody(const Collider& c) const {
    for (const SceneObject* o = &c.GetObject(); o; o = o->Parent())
        for (int i = 0; i < o->ComponentCount(); ++i)
            if (auto* rb = dynamic_cast<Rigidbody*>(o->ComponentAt(i)); rb && rb->_slot) return rb;
    return nullptr;
}

// ---- colliders ------------------------------------------------------------------------------

static btTransform ShapePose(const ColliderSlot& c) {
    btTransform pose = ObjectPose(c.collider->GetObject()) * c.offset;
    // A character stays upright whichever way its object faces.
    if (c.kind == SlotKind::Mover) pose.setRotation(btQuaternion::getIdentity());
    return pose;
}

void PhysicsWorld::Impl::RebuildShape(ColliderSlot& c) {
    bool standalone = c.object != nullptr;
    if (standalone) DropStandalone(c);
    Vec3 scale = c.collider->GetTransform().LossyScale();
    std::unique_ptr<btCollisionShape> shape = BuildShape(c.collider->Shape(), scale, c.offset, c.volume);
    if (c.kind == SlotKind::BodyChild) {
        // The body's compound still points at the old shape: take the body out until it is rebuilt.
        BodySlot& b = *c.body;
        if (b.inWorld) RemoveFromWorld(b);
        if (b.body) b.body->setCollisionShape(&b.placeholder);
        b.compound.reset();
        MarkDirty(b);
    }
    c.shape = std::move(shape);
    c.builtScale = scale;
    if (standalone) MakeStandalone(c);
}

void PhysicsWorld::Impl::MakeStandalone(ColliderSlot& c) {
    auto object = std::make_unique<btCollisionObject>();
    object->setCollisionShape(c.shape.get());
    object->setUserPointer(&c);
    int flags = 0;
    switch (c.kind) {
        case SlotKind::Trigger:
            flags = btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE;
            break;
        case SlotKind::Mover: flags = btCollisionObject::CF_KINEMATIC_OBJECT; break;
        default: flags = btCollisionObject::CF_STATIC_OBJECT; break;
    }
    object->setCollisionFlags(flags);
    object->setWorldTransform(ShapePose(c));
    int group, mask;
    FilterOf(c, group, mask);
    world.addCollisionObject(object.get(), group, mask);
    object->forceActivationState(c.kind == SlotKind::Mover ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
    c.object = std::move(object);
    c.inWorld = true;
}

void PhysicsWorld::Impl::DropStandalone(ColliderSlot& c) {
    if (!c.object) return;
    world.removeCollisionObject(c.object.get());
    c.object.reset();
    c.inWorld = false;
}

void PhysicsWorld::Impl::PlaceStandalone(ColliderSlot& c) {
    if (!c.object) return;
    c.object->setWorldTransform(ShapePose(c));
    world.updateSingleAabb(c.object.get());
}

void PhysicsWorld::Impl::JoinBody(ColliderSlot& c, BodySlot& b) {
    c.kind = SlotKind::BodyChild;
    c.body = &b;
    c.attached = b.rb;
    b.children.push_back(&c);
    if (b.inWorld) RemoveFromWorld(b);
    MarkDirty(b);
}

void PhysicsWorld::Impl::LeaveBody(ColliderSlot& c) {
    BodySlot& b = *c.body;
    std::erase(b.children, &c);
    if (b.inWorld) RemoveFromWorld(b);
    if (b.body) b.body->setCollisionShape(&b.placeholder);
    b.compound.reset();
    MarkDirty(b);
    c.body = nullptr;
    c.kind = SlotKind::Static;
}

void PhysicsWorld::Impl::Resolve(ColliderSlot& c) {
    if (c.kind == SlotKind::Mover) return;
    Rigidbody* owner = OwnerBody(*c.collider);
    c.attached = owner;
    if (c.kind == SlotKind::Trigger) return;
    BodySlot* target = owner ? owner->_slot : nullptr;
    if (c.kind == SlotKind::BodyChild && c.body == target) return;
    if (c.kind == SlotKind::Static && !target) return;
    if (c.kind == SlotKind::BodyChild)
        LeaveBody(c);
    else
        DropStandalone(c);
    if (target) {
        JoinBody(c, *target);
    } else {
        c.kind = SlotKind::Static;
        MakeStandalone(c);
    }
}

void PhysicsWorld::Impl::ResolveSubtree(SceneObject& root) {
    scratchColliders.clear();
    root.FindComponentsInChildren<Collider>(scratchColliders, true);
    for (Collider* c : scratchColliders)
        if (c->_slot) Resolve(*c->_slot);
    scratchColliders.clear();
}

void PhysicsWorld::Impl::AddCollider(Collider& col) {
    auto* c = new ColliderSlot;
    c->collider = &col;
    c->id = nextColliderId++;
    c->layer = col.GetObject().Layer();
    c->kind = dynamic_cast<CharacterMover*>(&col) ? SlotKind::Mover
              : col.IsTrigger()                   ? SlotKind::Trigger
                                                  : SlotKind::Static;
    col._slot = c;
    colliders.push_back(c);
    AddWatch(*c, col.GetObject());
    c->shape = BuildShape(col.Shape(), col.GetTransform().LossyScale(), c->offset, c->volume);
    c->builtScale = col.GetTransform().LossyScale();
    Rigidbody* owner = c->kind == SlotKind::Mover ? nullptr : OwnerBody(col);
    c->attached = owner;
    if (c->kind == SlotKind::Static && owner)
        JoinBody(*c, *owner->_slot);
    else
        MakeStandalone(*c);
}

void PhysicsWorld::Impl::RemoveCollider(Collider& col) {
    ColliderSlot* c = col._slot;
    if (!c) return;
    // Leaves go out while everything is still in place, so the callbacks can look around.
    triggers.Remove(col);
    c = col._slot;
    if (!c) return;
    if (c->kind == SlotKind::BodyChild)
        LeaveBody(*c);
    else
        DropStandalone(*c);
    RemoveWatch(*c);
    std::erase(colliders, c);
    col._slot = nullptr;
    delete c;
}

void PhysicsWorld::Impl::ColliderChanged(Collider& col) {
    ColliderSlot* c = col._slot;
    if (!c) return;
    if (c->kind != SlotKind::Mover && (c->kind == SlotKind::Trigger) != col.IsTrigger()) {
        // A collider that turns into a trigger (or back) leaves its pairs and starts afresh.
        RemoveCollider(col);
        AddCollider(col);
        return;
    }
    RebuildShape(*c);
}

void PhysicsWorld::Impl::RefreshCollider(ColliderSlot& c, bool layerChanged) {
    c.layer = c.collider->GetObject().Layer();
    // A move may also be a change of parent, into or out of a body.
    Resolve(c);
    if (c.collider->GetTransform().LossyScale() != c.builtScale) {
        RebuildShape(c);
        return;
    }
    if (c.kind == SlotKind::BodyChild) {
        BodySlot& b = *c.body;
        if (b.dirty) return;
        btTransform relative = ObjectPose(b.rb->GetObject()).inverse() * ObjectPose(c.collider->GetObject()) * c.offset;
        if (!Near(relative, c.relative)) {
            if (b.inWorld) RemoveFromWorld(b);
            MarkDirty(b);
        } else if (layerChanged && b.inWorld) {
            // Same shape, new layer: only the body's filter changes, so it rejoins without a rebuild
            // (a collectable moved to its own layer allocates nothing).
            RemoveFromWorld(b);
            AddToWorld(b);
        }
        return;
    }
    if (layerChanged) {
        DropStandalone(c);
        MakeStandalone(c);
        return;
    }
    PlaceStandalone(c);
}

// ---- bodies ---------------------------------------------------------------------------------

void PhysicsWorld::Impl::AddBody(Rigidbody& rb) {
    auto* b = new BodySlot;
    b->kind = SlotKind::Body;
    b->rb = &rb;
    rb._slot = b;
    bodies.push_back(b);
    anyBodyDirty = true;
    AddWatch(*b, rb.GetObject());
    // Colliders already switched on below it now belong to it.
    ResolveSubtree(rb.GetObject());
}

void PhysicsWorld::Impl::RemoveBody(Rigidbody& rb) {
    BodySlot* b = rb._slot;
    if (!b) return;
    if (b->body && b->dynamic) {
        rb._velocity = ToVec3(b->body->getLinearVelocity());
        rb._angularVelocity = ToVec3(b->body->getAngularVelocity());
    }
    if (b->inWorld) RemoveFromWorld(*b);
    rb._slot = nullptr;
    // Its colliders become scenery, or parts of a body further up.
    while (!b->children.empty()) Resolve(*b->children.back());
    for (ColliderSlot* c : colliders)
        if (c->attached == &rb) Resolve(*c);
    RemoveWatch(*b);
    std::erase(bodies, b);
    delete b;
}

void PhysicsWorld::Impl::AddToWorld(BodySlot& b) {
    int group, mask;
    FilterOf(b, group, mask);
    world.addRigidBody(b.body.get(), group, mask);
    if (!b.dynamic) b.body->forceActivationState(DISABLE_DEACTIVATION);
    b.inWorld = true;
}

void PhysicsWorld::Impl::RemoveFromWorld(BodySlot& b) {
    world.removeRigidBody(b.body.get());
    b.inWorld = false;
}

void PhysicsWorld::Impl::ApplyDamping(BodySlot& b) {
    b.body->setDamping(DampingFor(b.rb->_drag, stepDt), DampingFor(b.rb->_angularDrag, stepDt));
}

void PhysicsWorld::Impl::ApplyBodyMode(BodySlot& b) {
    Rigidbody& rb = *b.rb;
    btRigidBody& body = *b.body;
    b.dynamic = !rb._isKinematic;
    int flags =
        body.getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT |
                                     btCollisionObject::CF_NO_CONTACT_RESPONSE);
    // A body without solid colliders falls, but touches nothing.
    if (b.children.empty()) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    if (b.dynamic) {
        body.setMassProps(std::max(rb._mass, 1e-4f), b.inertia);
        body.setCollisionFlags(flags);
        body.forceActivationState(ACTIVE_TAG);
        body.setDeactivationTime(0);
    } else {
        body.setMassProps(0, btVector3(0, 0, 0));
        // Bullet marks a massless body static; a kinematic one must stay in the moving list so its
        // velocity is worked out from how code moves it.
        body.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
        body.forceActivationState(DISABLE_DEACTIVATION);
        body.setLinearVelocity(btVector3(0, 0, 0));
        body.setAngularVelocity(btVector3(0, 0, 0));
    }
    body.updateInertiaTensor();
    if (rb._useGravity) {
        body.setFlags(body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(world.getGravity());
    } else {
        body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(btVector3(0, 0, 0));
    }
    ApplyDamping(b);
}

void PhysicsWorld::Impl::EnsureBuilt(BodySlot& b) {
    if (!b.dirty) return;
    b.dirty = false;
    Rigidbody& rb = *b.rb;
    Vec3 velocity = rb._velocity, angular = rb._angularVelocity;
    if (b.body && b.dynamic) {
        velocity = ToVec3(b.body->getLinearVelocity());
        angular = ToVec3(b.body->getAngularVelocity());
    }
    if (b.inWorld) RemoveFromWorld(b);

    const btTransform objectPose = ObjectPose(rb.GetObject());
    const btTransform toObject = objectPose.inverse();
    const float mass = std::max(rb._mass, 1e-4f);
    btCollisionShape* shape = &b.placeholder;
    std::unique_ptr<btCompoundShape> compound;
    if (!b.children.empty()) {
        compound = std::make_unique<btCompoundShape>(false, static_cast<int>(b.children.size()));
        float totalVolume = 0;
        for (ColliderSlot* c : b.children) totalVolume += std::max(c->volume, 1e-6f);
        std::vector<btScalar> masses;
        masses.reserve(b.children.size());
        for (ColliderSlot* c : b.children) {
            c->relative = toObject * ObjectPose(c->collider->GetObject()) * c->offset;
            compound->addChildShape(c->relative, c->shape.get());
            masses.push_back(mass * std::max(c->volume, 1e-6f) / totalVolume);
        }
        // The body frame sits at the centre of mass along the principal axes; the children are
        // placed relative to it.
        compound->calculatePrincipalAxisTransform(masses.data(), b.principal, b.inertia);
        const btTransform toPrincipal = b.principal.inverse();
        for (int i = 0; i < compound->getNumChildShapes(); ++i)
            compound->updateChildTransform(i, toPrincipal * b.children[i]->relative, false);
        compound->recalculateLocalAabb();
        shape = compound.get();
    } else {
        // Like a ball of half a unit across: it still turns when pushed.
        b.principal.setIdentity();
        b.inertia = btVector3(0.1f, 0.1f, 0.1f) * mass;
    }

    if (!b.body) {
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, b.inertia);
        b.body = std::make_unique<btRigidBody>(info);
        b.body->setUserPointer(static_cast<Slot*>(&b));
    } else {
        b.body->setCollisionShape(shape);
    }
    b.compound = std::move(compound);
    const btTransform pose = objectPose * b.principal;
    b.body->setWorldTransform(pose);
    b.body->setInterpolationWorldTransform(pose);
    ApplyBodyMode(b);
    if (b.dynamic) {
        b.body->setLinearVelocity(ToBt(velocity));
        btVector3 w = ToBt(angular) + b.body->getInvInertiaTensorWorld() * ToBt(rb._pendingAngularImpulse);
        b.body->setAngularVelocity(w);
    }
    rb._velocity = rb._angularVelocity = rb._pendingAngularImpulse = Vec3();
    AddToWorld(b);
}

void PhysicsWorld::Impl::BodyChanged(BodySlot& b, bool keepVelocity) {
    if (b.dirty || !b.body) {
        EnsureBuilt(b);
        return;
    }
    btVector3 v = b.body->getLinearVelocity(), w = b.body->getAngularVelocity();
    bool wasDynamic = b.dynamic;
    if (b.inWorld) RemoveFromWorld(b);
    ApplyBodyMode(b);
    if (b.dynamic) {
        b.body->setLinearVelocity(keepVelocity && wasDynamic ? v : btVector3(0, 0, 0));
        b.body->setAngularVelocity(keepVelocity && wasDynamic ? w : btVector3(0, 0, 0));
    }
    AddToWorld(b);
}

void PhysicsWorld::Impl::RefreshBody(BodySlot& b) {
    if (!b.body || b.dirty) return;
    const btTransform pose = ObjectPose(b.rb->GetObject()) * b.principal;
    b.body->setWorldTransform(pose);
    if (b.dynamic) {
        // Moved by code: a teleport that keeps its velocity.
        b.body->setInterpolationWorldTransform(pose);
        b.body->activate(true);
    }
    b.body->updateInertiaTensor();
    if (b.inWorld) world.updateSingleAabb(b.body.get());
}

void PhysicsWorld::Impl::Refresh(Watch& w, bool layerChanged) {
    if (w.slot->kind == SlotKind::Body) {
        BodySlot& b = *static_cast<BodySlot*>(w.slot);
        if (layerChanged && b.children.empty() && b.inWorld) {
            RemoveFromWorld(b);
            AddToWorld(b);
        }
        RefreshBody(b);
    } else {
        RefreshCollider(*static_cast<ColliderSlot*>(w.slot), layerChanged);
    }
}

void PhysicsWorld::Impl::RefreshFilters() {
    for (ColliderSlot* c : colliders)
        if (c->object) {
            DropStandalone(*c);
            MakeStandalone(*c);
        }
    for (BodySlot* b : bodies)
        if (b->inWorld) {
            RemoveFromWorld(*b);
            AddToWorld(*b);
        }
}

// ---- stepping -------------------------------------------------------------------------------

void PhysicsWorld::Impl::Sync(bool layers) {
    if (syncing) return;
    syncing = true;
    // The common case is that nothing moved: keep the scan tight (Refresh never adds or removes
    // watches, so the count is read once).
    Watch* w = watches.data();
    const size_t count = watches.size();
    for (size_t i = 0; i < count; ++i) {
        uint32_t version = w[i].object->GetTransform().Version();
        if (version == w[i].version && (!layers || w[i].object->Layer() == w[i].layer)) continue;
        int layer = layers ? w[i].object->Layer() : w[i].layer;
        bool layerChanged = layer != w[i].layer;
        w[i].version = version;
        w[i].layer = layer;
        Refresh(w[i], layerChanged);
    }
    if (anyBodyDirty) {
        anyBodyDirty = false;
        for (BodySlot* b : bodies)
            if (b->dirty) EnsureBuilt(*b);
    }
    syncing = false;
}

void PhysicsWorld::Impl::ApplyPending(float dt) {
    for (BodySlot* b : bodies) {
        Rigidbody& rb = *b->rb;
        b->moved = false;
        b->wasActive = b->body && b->body->isActive();
        if (!b->body || !b->inWorld) continue;
        btRigidBody& body = *b->body;
        if (rb._hasMovePosition || rb._hasMoveRotation) {
            const btTransform now = body.getWorldTransform() * b->principal.inverse();
            btVector3 p = rb._hasMovePosition ? ToBt(rb._movePosition) : now.getOrigin();
            btQuaternion q = rb._hasMoveRotation ? ToBt(rb._moveRotation.Normalized()) : now.getRotation();
            const btTransform pose = btTransform(q, p) * b->principal;
            body.setWorldTransform(pose);
            if (b->dynamic) body.setInterpolationWorldTransform(pose);
            body.updateInertiaTensor();
            body.activate(true);
            rb._hasMovePosition = rb._hasMoveRotation = false;
            b->moved = true;
            b->wasActive = true;
        }
        if (b->dynamic) {
            bool push = false;
            if (rb._pendingForce != Vec3()) {
                body.applyCentralForce(ToBt(rb._pendingForce));
                push = true;
            }
            if (rb._pendingTorque != Vec3()) {
                body.applyTorque(ToBt(rb._pendingTorque));
                push = true;
            }
            if (rb._pendingAcceleration != Vec3()) {
                body.setLinearVelocity(body.getLinearVelocity() + ToBt(rb._pendingAcceleration * dt));
                push = true;
            }
            if (rb._pendingAngularAcceleration != Vec3()) {
                body.setAngularVelocity(body.getAngularVelocity() + ToBt(rb._pendingAngularAcceleration * dt));
                push = true;
            }
            if (push) {
                body.activate(true);
                b->wasActive = true;
            }
        }
        rb._pendingForce = rb._pendingTorque = rb._pendingAcceleration = rb._pendingAngularAcceleration = Vec3();
    }
}

void PhysicsWorld::Impl::WriteBack() {
    for (BodySlot* b : bodies) {
        if (!b->body || !b->inWorld) continue;
        if (b->dynamic ? !(b->wasActive || b->body->isActive()) : !b->moved) continue;
        const btTransform pose = b->body->getWorldTransform() * b->principal.inverse();
        b->rb->GetTransform().SetPositionAndRotation(ToVec3(pose.getOrigin()), ToQuat(pose.getRotation()));
        // Written by the simulation, not moved by code.
        MarkSeen(*b);
        for (ColliderSlot* c : b->children) MarkSeen(*c);
    }
}

void PhysicsWorld::Impl::CollectTriggerPairs() {
    std::vector<FoundPair>& found = triggers.Found();
    const int manifolds = dispatcher.getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        const Slot* s0 = SlotOf(m->getBody0());
        const Slot* s1 = SlotOf(m->getBody1());
        const bool first = s0->kind == SlotKind::Trigger;
        if (first == (s1->kind == SlotKind::Trigger)) continue;
        const auto* trigger = static_cast<const ColliderSlot*>(first ? s0 : s1);
        const Slot* otherSlot = first ? s1 : s0;
        for (int k = 0; k < m->getNumContacts(); ++k) {
            const btManifoldPoint& p = m->getContactPoint(k);
            if (p.getDistance() > 0) continue;
            const ColliderSlot* other;
            if (otherSlot->kind == SlotKind::Body) {
                const auto* b = static_cast<const BodySlot*>(otherSlot);
                int child = first ? p.m_index1 : p.m_index0;
                if (b->children.empty()) break;
                if (child < 0 || child >= static_cast<int>(b->children.size())) child = 0;
                other = b->children[child];
            } else {
                other = static_cast<const ColliderSlot*>(otherSlot);
            }
            if (settings.LayersCollide(trigger->layer, other->layer) &&
                &other->collider->GetObject() != &trigger->collider->GetObject())
                found.push_back(
                    {(static_cast<uint64_t>(trigger->id) << 32) | other->id, trigger->collider, other->collider});
            // One touching point is enough, except that each child of a body is its own collider.
            if (otherSlot->kind != SlotKind::Body) break;
        }
    }
}

void PhysicsWorld::Impl::Step(float dt) {
    if (dt != stepDt) {
        stepDt = dt;
        for (BodySlot* b : bodies)
            if (b->body) ApplyDamping(*b);
    }
    Sync(true);
    ApplyPending(dt);
    world.stepSimulation(dt, 0);
    WriteBack();
    CollectTriggerPairs();
    triggers.Update();
}

// ---- public side ----------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld() : PhysicsWorld(PhysicsSettings{}) {}

PhysicsWorld::PhysicsWorld(const PhysicsSettings& settings) {
    InstallAllocationCounter();
    _impl = std::make_unique<Impl>(settings);
}

PhysicsWorld::~PhysicsWorld() = default;

PhysicsWorld& PhysicsWorld::Of(Scene& scene) {
    if (PhysicsWorld* w = scene.GetSystem<PhysicsWorld>()) return *w;
    return scene.AddSystem<PhysicsWorld>();
}

PhysicsWorld& PhysicsWorld::Install(Scene& scene, const PhysicsSettings& settings) {
    PhysicsWorld* w = scene.GetSystem<PhysicsWorld>();
    if (w)
        w->ApplySettings(settings);
    else
        w = &scene.AddSystem<PhysicsWorld>(settings);
    scene.GetTime().fixedFrameTime = settings.FixedStep;
    return *w;
}

const PhysicsSettings& PhysicsWorld::Settings() const { return _impl->settings; }

void PhysicsWorld::ApplySettings(const PhysicsSettings& settings) {
    _impl->settings = settings;
    SetGravity(settings.Gravity);
    _impl->RefreshFilters();
}

Vec3 PhysicsWorld::Gravity() const { return _impl->settings.Gravity; }

void PhysicsWorld::SetGravity(Vec3 gravity) {
    Impl& w = *_impl;
    w.settings.Gravity = gravity;
    w.world.setGravity(ToBt(gravity));
    for (BodySlot* b : w.bodies)
        if (b->body && b->rb->_useGravity) {
            b->body->setGravity(ToBt(gravity));
            if (b->dynamic) b->body->activate(true);
        }
}

bool PhysicsWorld::QueriesHitTriggers() const { return _impl->settings.QueriesHitTriggers; }
void PhysicsWorld::SetQueriesHitTriggers(bool hit) { _impl->settings.QueriesHitTriggers = hit; }
bool PhysicsWorld::LayersCollide(int a, int b) const { return _impl->settings.LayersCollide(a, b); }

void PhysicsWorld::SetLayerCollision(int a, int b, bool collide) {
    if (_impl->settings.LayersCollide(a, b) == collide) return;
    _impl->settings.SetLayerCollision(a, b, collide);
    _impl->RefreshFilters();
}

bool PhysicsWorld::Raycast(Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask, RaycastHit& hit,
                           TriggerQuery triggers) {
    Impl& w = *_impl;
    w.SyncIfAuto();
    const float length = direction.Length();
    if (!(length > EPSILON) || !(maxDistance > 0) || layerMask == 0) return false;
    const Vec3 dir = direction / length;
    const float distance = std::min(maxDistance, 1e6f);
    bool hitTriggers =
        triggers == TriggerQuery::UseGlobal ? w.settings.QueriesHitTriggers : triggers == TriggerQuery::Collide;
    RayCast ray(ToBt(origin), ToBt(dir), distance, layerMask, hitTriggers);
    w.broadphase.rayTest(ray.from, ray.from + ray.dir * distance, ray);
    if (!ray.collider) return false;
    hit.Distance = ray.best;
    hit.Point = origin + dir * hit.Distance;
    hit.Normal = ToVec3(ray.normal).Normalized();
    hit.Collider = ray.collider;
    hit.Rigidbody = ray.collider->AttachedRigidbody();
    return true;
}

void PhysicsWorld::SyncTransforms() { _impl->Sync(true); }

void PhysicsWorld::FixedStep(float dt) { _impl->Step(dt); }

int PhysicsWorld::TriggerPairCount() const { return _impl->triggers.PairCount(); }
int PhysicsWorld::ColliderCount() const { return static_cast<int>(_impl->colliders.size()); }
uint64_t PhysicsWorld::BulletAllocationCount() { return g_bulletAllocations.load(std::memory_order_relaxed); }

}  // namespace mf
