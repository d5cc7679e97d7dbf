/*
 * Runs the Bullet world behind the physics components. Colliders and bodies get a slot, and a
 * watch on the object's transform version tells Sync what code has moved. Solid colliders under a
 * body become children of its compound shape, while the others stand in the world as objects of
 * their own; Resolve moves them between the two states. A change of shape or mass marks a body
 * dirty, and EnsureBuilt rebuilds it before use. Step syncs, applies stored forces, simulates,
 * writes poses back to the transforms and then updates the trigger pairs, in that order.
 */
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

// Counts allocations since the program started, over all worlds; releases do not lower it. Relaxed
// order is enough because no other data depends on the count.
std::atomic<uint64_t> g_bulletAllocations{0};

void* CountingAlloc(size_t size) {
    g_bulletAllocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size);
}
void CountingFree(void* memory) { std::free(memory); }

// Bullet's own allocator is malloc / free, so switching to the counting pair at any time keeps every
// allocation matched with its release.
void InstallAllocationCounter() {
    // A function-local static is initialised once, even when several threads construct worlds, so
    // later calls cost one check.
    static const bool installed = [] {
        btAlignedAllocSetCustom(CountingAlloc, CountingFree);
        return true;
    }();
    (void)installed;
}

// Tells whether two placements match within rounding, so a child that moved along with its body
// does not force a rebuild. q and -q are the same rotation, hence the absolute value of the dot
// product. A tolerance of 1e-6 there allows about 0.003 radians.
bool Near(const btTransform& a, const btTransform& b) {
    const btScalar eps = 1e-5f;
    if ((a.getOrigin() - b.getOrigin()).length2() > eps * eps) return false;
    btQuaternion qa = a.getRotation(), qb = b.getRotation();
    return std::fabs(std::fabs(qa.dot(qb)) - 1.0f) < 1e-6f;
}

// Drag as a rate per second, applied as v / (1 + drag * dt) each step; Bullet damps by
// (1 - damping)^dt, so convert for the step length in use.
btScalar DampingFor(float drag, float dt) {
    // Written as negated comparisons so that NaN also gives no damping. With drag 1 and dt 0.02,
    // perStep is 1 / 1.02 = 0.9804; raised to the power 50 it is 0.3715, so the damping is 0.6285,
    // and Bullet's 0.3715^0.02 gives 0.9804 back.
    if (!(drag > 0) || !(dt > 0)) return 0;
    double perStep = 1.0 / (1.0 + static_cast<double>(drag) * dt);
    return static_cast<btScalar>(std::clamp(1.0 - std::pow(perStep, 1.0 / dt), 0.0, 1.0));
}

// Visits what Bullet's broadphase finds along the ray and keeps the closest collider on the mask.
struct RayCast : btBroadphaseRayCallback {
    btVector3 From, Dir;
    btScalar Best;
    uint32_t LayerMask;
    bool HitTriggers;
    Collider* HitCollider = nullptr;
    btVector3 Normal{0, 0, 0};

    RayCast(const btVector3& origin, const btVector3& unitDir, btScalar length, uint32_t mask, bool triggers)
        : From(origin), Dir(unitDir), Best(length), LayerMask(mask), HitTriggers(triggers) {
        for (int i = 0; i < 3; ++i) {
            // The broadphase's box test multiplies by the inverse direction, so a zero component
            // gets a huge number in place of a division by zero.
            m_rayDirectionInverse[i] = Dir[i] == 0 ? BT_LARGE_FLOAT : 1 / Dir[i];
            m_signs[i] = m_rayDirectionInverse[i] < 0;
        }
        m_lambda_max = length;
    }

    void Test(const btCollisionObject* object, const btCollisionShape& shape, const btTransform& pose, Collider* c) {
        btScalar t;
        btVector3 n;
        // Best is passed as the limit and shrinks with each hit, so later shapes must be closer to
        // win. The check for no collider yet accepts a first hit at exactly the full length; on a
        // tie the earlier hit stays.
        if (RayShape(object, shape, pose, From, Dir, Best, t, n) && (t < Best || !HitCollider)) {
            Best = t;
            Normal = n;
            HitCollider = c;
        }
    }

    // Returns true on every path to keep the walk going, since boxes are not visited strictly by
    // hit distance and a later one may hold a nearer hit.
    bool process(const btBroadphaseProxy* proxy) override {
        if (!(static_cast<uint32_t>(proxy->m_collisionFilterGroup) & LayerMask)) return true;
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        const Slot* s = SlotOf(object);
        if (s->Kind == SlotKind::Trigger && !HitTriggers) return true;
        if (s->Kind != SlotKind::Body) {
            Test(object, *object->getCollisionShape(), object->getWorldTransform(),
                 static_cast<const ColliderSlot*>(s)->ColliderComponent);
            return true;
        }
        // A body's colliders may sit on different layers; the body only carries their union.
        const auto* b = static_cast<const BodySlot*>(s);
        // Without a compound the body has just its placeholder shape, which rays ignore.
        if (!b->Compound) return true;
        for (size_t i = 0; i < b->Children.size(); ++i) {
            const ColliderSlot* c = b->Children[i];
            if (!(LayerBit(c->Layer) & LayerMask)) continue;
            // Children and compound child shapes share one order, so index i names the same
            // collider in both. The child transform is relative to the centre of mass, which is
            // where the body's world transform sits.
            Test(object, *c->Shape, object->getWorldTransform() * b->Compound->getChildTransform(static_cast<int>(i)),
                 c->ColliderComponent);
        }
        return true;
    }
};

}  // namespace

// ---- the world ------------------------------------------------------------------------------

PhysicsWorld::Impl::Impl(const PhysicsSettings& s) : Settings(s), StepDt(s.FixedStep) {
    World.setGravity(ToBt(Settings.Gravity));
    // Set before any object joins, because the broadphase asks the filter when a pair forms and
    // then keeps the pair.
    World.getPairCache()->setOverlapFilterCallback(&Filter);
    // Scenery does not move by itself: its boxes are refreshed when code moves it (see Sync).
    World.setForceUpdateAllAabbs(false);
}

// Goes in three passes: take the Bullet objects out, clear the components' pointers, then free the
// slots. With the pointers cleared, a PhysicsBody that outlives the world skips its own removal.
PhysicsWorld::Impl::~Impl() {
    // Bullet objects must leave the world before they or the world go away.
    for (ColliderSlot* c : Colliders) {
        if (c->Object) World.removeCollisionObject(c->Object.get());
        c->ColliderComponent->_slot = nullptr;
        c->ColliderComponent->_world = nullptr;
    }
    for (BodySlot* b : Bodies) {
        if (b->InWorld) World.removeRigidBody(b->Body.get());
        b->Rb->_slot = nullptr;
        b->Rb->_world = nullptr;
    }
    for (ColliderSlot* c : Colliders) delete c;
    for (BodySlot* b : Bodies) delete b;
}

// Records the version and layer as they are now, so the next Sync does not treat a newly added
// object as moved.
void PhysicsWorld::Impl::AddWatch(Slot& slot, const SceneObject& object) {
    slot.Watch = static_cast<int>(Watches.size());
    Watches.push_back({&object, object.GetTransform().Version(), object.Layer(), &slot});
}

// Fills the gap with the last watch and corrects that slot's index. With five watches, removing
// index 1 moves number 4 into its place. The slot's own index is reset last, because when it is
// the last watch the line above has just written it.
void PhysicsWorld::Impl::RemoveWatch(Slot& slot) {
    int i = slot.Watch;
    if (i < 0) return;
    Watches[i] = Watches.back();
    Watches[i].WatchedSlot->Watch = i;
    Watches.pop_back();
    slot.Watch = -1;
}

// Makes the next Sync pass over this slot, as its present placement is already known to Bullet.
// The slot must have a watch.
void PhysicsWorld::Impl::MarkSeen(const Slot& slot) {
    Watch& w = Watches[slot.Watch];
    w.Version = w.Object->GetTransform().Version();
    w.Layer = w.Object->Layer();
}

// The group is the collider's own layer bit and the mask the layers it meets: layer 3 gives group
// 8.
void PhysicsWorld::Impl::FilterOf(const ColliderSlot& c, int& group, int& mask) const {
    group = static_cast<int>(LayerBit(c.Layer));
    mask = static_cast<int>(Settings.LayerMasks[c.Layer]);
}

// Takes the union over the children, so children on layers 3 and 5 give group 8 | 32 = 40. That is
// only a coarse test; ray casts and trigger pairs check the layer of the single child again.
void PhysicsWorld::Impl::FilterOf(const BodySlot& b, int& group, int& mask) const {
    uint32_t g = 0, m = 0;
    for (const ColliderSlot* c : b.Children) {
        g |= LayerBit(c->Layer);
        m |= Settings.LayerMasks[c->Layer];
    }
    if (b.Children.empty()) {
        int layer = b.Rb->GetObject().Layer();
        g = LayerBit(layer);
        m = Settings.LayerMasks[layer];
    }
    group = static_cast<int>(g);
    mask = static_cast<int>(m);
}

// Walks from the collider's object up to the root and takes the nearest body that has a slot.
// Bodies that are switched off have none and are passed over, which AddBody and RemoveBody rely
// on.
PhysicsBody* PhysicsWorld::Impl::OwnerBody(const Collider& c) const {
    for (const SceneObject* o = &c.GetObject(); o; o = o->Parent())
        for (int i = 0; i < o->ComponentCount(); ++i)
            if (auto* rb = dynamic_cast<PhysicsBody*>(o->ComponentAt(i)); rb && rb->_slot) return rb;
    return nullptr;
}

// ---- colliders ------------------------------------------------------------------------------

static btTransform ShapePose(const ColliderSlot& c) {
    // The offset is applied in the object's frame, so a character's shape centre still turns with
    // its object even though its rotation is then reset.
    btTransform pose = ObjectPose(c.ColliderComponent->GetObject()) * c.Offset;
    // A character stays upright whichever way its object faces.
    if (c.Kind == SlotKind::Mover) pose.setRotation(btQuaternion::getIdentity());
    return pose;
}

// Replaces the shape after a change of size or scale. Bullet holds plain pointers to shapes, so
// whatever uses the old one must let go before the assignment to c.Shape frees it: a standalone
// object is dropped and made again, a body loses its compound and waits for EnsureBuilt.
void PhysicsWorld::Impl::RebuildShape(ColliderSlot& c) {
    bool standalone = c.Object != nullptr;
    if (standalone) DropStandalone(c);
    Vec3 scale = c.ColliderComponent->GetTransform().WorldScale();
    std::unique_ptr<btCollisionShape> shape = BuildShape(c.ColliderComponent->Shape(), scale, c.Offset, c.Volume);
    if (c.Kind == SlotKind::BodyChild) {
        // The body's compound still points at the old shape: take the body out until it is rebuilt.
        BodySlot& b = *c.Body;
        if (b.InWorld) RemoveFromWorld(b);
        if (b.Body) b.Body->setCollisionShape(&b.Placeholder);
        b.Compound.reset();
        MarkDirty(b);
    }
    c.Shape = std::move(shape);
    c.BuiltScale = scale;
    if (standalone) MakeStandalone(c);
}

// Gives the collider a Bullet object of its own, at the object's current placement. The shape must
// be built and the kind and layer set, since the flags and filter follow from them.
void PhysicsWorld::Impl::MakeStandalone(ColliderSlot& c) {
    auto object = std::make_unique<btCollisionObject>();
    object->setCollisionShape(c.Shape.get());
    object->setUserPointer(&c);
    int flags = 0;
    switch (c.Kind) {
        case SlotKind::Trigger:
            // A trigger is static to Bullet and pushes nothing back; Dispatcher::needsCollision
            // still lets it find contacts with resting objects.
            flags = btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE;
            break;
        case SlotKind::Mover: flags = btCollisionObject::CF_KINEMATIC_OBJECT; break;
        default: flags = btCollisionObject::CF_STATIC_OBJECT; break;
    }
    object->setCollisionFlags(flags);
    object->setWorldTransform(ShapePose(c));
    int group, mask;
    FilterOf(c, group, mask);
    World.addCollisionObject(object.get(), group, mask);
    // Bullet refreshes the boxes of active objects in each step. Static and trigger objects are
    // put to sleep to save that work, so PlaceStandalone must update theirs by hand.
    object->forceActivationState(c.Kind == SlotKind::Mover ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
    c.Object = std::move(object);
    c.InWorld = true;
}

void PhysicsWorld::Impl::DropStandalone(ColliderSlot& c) {
    if (!c.Object) return;
    World.removeCollisionObject(c.Object.get());
    c.Object.reset();
    c.InWorld = false;
}

void PhysicsWorld::Impl::PlaceStandalone(ColliderSlot& c) {
    if (!c.Object) return;
    c.Object->setWorldTransform(ShapePose(c));
    World.updateSingleAabb(c.Object.get());
}

// The collider must not have a Bullet object of its own here: Resolve drops it first, and
// AddCollider has not made one. The body stays out of the world until EnsureBuilt adds the new
// child to its compound.
void PhysicsWorld::Impl::JoinBody(ColliderSlot& c, BodySlot& b) {
    c.Kind = SlotKind::BodyChild;
    c.Body = &b;
    c.Attached = b.Rb;
    b.Children.push_back(&c);
    if (b.InWorld) RemoveFromWorld(b);
    MarkDirty(b);
}

// The compound holds a pointer to this collider's shape, so it is thrown away and the body falls
// back to its placeholder until the rebuild. The collider ends up static but without a Bullet
// object; the caller must place it again or delete it.
void PhysicsWorld::Impl::LeaveBody(ColliderSlot& c) {
    BodySlot& b = *c.Body;
    std::erase(b.Children, &c);
    if (b.InWorld) RemoveFromWorld(b);
    if (b.Body) b.Body->setCollisionShape(&b.Placeholder);
    b.Compound.reset();
    MarkDirty(b);
    c.Body = nullptr;
    c.Kind = SlotKind::Static;
}

// Finds out which body the collider belongs to now and moves it there if that changed. Movers
// belong to none. A trigger keeps its own object and just notes the body it rides on, which
// PairFilter uses to ignore that body. The two early returns keep an unchanged collider from
// leaving and rejoining.
void PhysicsWorld::Impl::Resolve(ColliderSlot& c) {
    if (c.Kind == SlotKind::Mover) return;
    PhysicsBody* owner = OwnerBody(*c.ColliderComponent);
    c.Attached = owner;
    if (c.Kind == SlotKind::Trigger) return;
    BodySlot* target = owner ? owner->_slot : nullptr;
    if (c.Kind == SlotKind::BodyChild && c.Body == target) return;
    if (c.Kind == SlotKind::Static && !target) return;
    if (c.Kind == SlotKind::BodyChild)
        LeaveBody(c);
    else
        DropStandalone(c);
    if (target) {
        JoinBody(c, *target);
    } else {
        c.Kind = SlotKind::Static;
        MakeStandalone(c);
    }
}

void PhysicsWorld::Impl::ResolveSubtree(SceneObject& root) {
    ScratchColliders.clear();
    root.FindComponentsInChildren<Collider>(ScratchColliders, true);
    for (Collider* c : ScratchColliders)
        if (c->_slot) Resolve(*c->_slot);
    // Emptied so that no pointers to colliders linger; the vector keeps its capacity for the next
    // call.
    ScratchColliders.clear();
}

// Creates the slot, which RemoveCollider or the world's destructor frees. Both the mover and
// trigger kinds stand alone even below a body; a solid collider there joins the compound instead.
void PhysicsWorld::Impl::AddCollider(Collider& col) {
    auto* c = new ColliderSlot;
    c->ColliderComponent = &col;
    c->Id = NextColliderId++;
    c->Layer = col.GetObject().Layer();
    // The mover test comes first, so a character mover stays a mover whatever IsTrigger says.
    c->Kind = dynamic_cast<CharacterMover*>(&col) ? SlotKind::Mover
              : col.IsTrigger()                   ? SlotKind::Trigger
                                                  : SlotKind::Static;
    col._slot = c;
    Colliders.push_back(c);
    AddWatch(*c, col.GetObject());
    c->Shape = BuildShape(col.Shape(), col.GetTransform().WorldScale(), c->Offset, c->Volume);
    c->BuiltScale = col.GetTransform().WorldScale();
    PhysicsBody* owner = c->Kind == SlotKind::Mover ? nullptr : OwnerBody(col);
    c->Attached = owner;
    if (c->Kind == SlotKind::Static && owner)
        JoinBody(*c, *owner->_slot);
    else
        MakeStandalone(*c);
}

void PhysicsWorld::Impl::RemoveCollider(Collider& col) {
    ColliderSlot* c = col._slot;
    if (!c) return;
    // Leaves go out while everything is still in place, so the callbacks can look around.
    Triggers.Remove(col);
    // Read again because a leave callback may have switched this collider off, which has already
    // freed the slot.
    c = col._slot;
    if (!c) return;
    if (c->Kind == SlotKind::BodyChild)
        LeaveBody(*c);
    else
        DropStandalone(*c);
    RemoveWatch(*c);
    std::erase(Colliders, c);
    col._slot = nullptr;
    delete c;
}

void PhysicsWorld::Impl::ColliderChanged(Collider& col) {
    ColliderSlot* c = col._slot;
    if (!c) return;
    // A mover's kind does not depend on the trigger flag, so it goes straight to the rebuild.
    if (c->Kind != SlotKind::Mover && (c->Kind == SlotKind::Trigger) != col.IsTrigger()) {
        // A collider that turns into a trigger (or back) leaves its pairs and starts afresh.
        RemoveCollider(col);
        AddCollider(col);
        return;
    }
    RebuildShape(*c);
}

// Brings one collider up to date after its object moved or changed layer. The layer is stored
// first, because Resolve may make a new Bullet object that takes its filter from it. After Resolve
// the kind may be different, so the branches below test the new one.
void PhysicsWorld::Impl::RefreshCollider(ColliderSlot& c, bool layerChanged) {
    c.Layer = c.ColliderComponent->GetObject().Layer();
    // A move may also be a change of parent, into or out of a body.
    Resolve(c);
    if (c.ColliderComponent->GetTransform().WorldScale() != c.BuiltScale) {
        RebuildShape(c);
        return;
    }
    if (c.Kind == SlotKind::BodyChild) {
        BodySlot& b = *c.Body;
        // A dirty body works out its children's placements afresh in EnsureBuilt anyway.
        if (b.Dirty) return;
        // Compares the placement within the body's object, not in the world: moving the whole body
        // leaves this unchanged, while shifting the part against the body changes the centre of
        // mass and needs a rebuild.
        btTransform relative =
            ObjectPose(b.Rb->GetObject()).inverse() * ObjectPose(c.ColliderComponent->GetObject()) * c.Offset;
        if (!Near(relative, c.Relative)) {
            if (b.InWorld) RemoveFromWorld(b);
            MarkDirty(b);
        } else if (layerChanged && b.InWorld) {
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

void PhysicsWorld::Impl::AddBody(PhysicsBody& rb) {
    // The slot starts out dirty and without a Bullet body; the next Sync or the first call that
    // needs the body builds it.
    auto* b = new BodySlot;
    b->Kind = SlotKind::Body;
    b->Rb = &rb;
    // Must be set before ResolveSubtree, since OwnerBody accepts only bodies with a slot.
    rb._slot = b;
    Bodies.push_back(b);
    AnyBodyDirty = true;
    AddWatch(*b, rb.GetObject());
    // Colliders already switched on below it now belong to it.
    ResolveSubtree(rb.GetObject());
}

void PhysicsWorld::Impl::RemoveBody(PhysicsBody& rb) {
    BodySlot* b = rb._slot;
    if (!b) return;
    if (b->Body && b->Dynamic) {
        // Kept on the component, so a body that is switched off and on again carries on with the
        // same velocity.
        rb._velocity = ToVec3(b->Body->getLinearVelocity());
        rb._angularVelocity = ToVec3(b->Body->getAngularVelocity());
    }
    if (b->InWorld) RemoveFromWorld(*b);
    // Cleared before the colliders are resolved, so that OwnerBody no longer finds this body. Each
    // Resolve then takes the last child out, which is what ends the loop below.
    rb._slot = nullptr;
    // Its colliders become scenery, or parts of a body further up.
    while (!b->Children.empty()) Resolve(*b->Children.back());
    // What still names this body now are the triggers riding on it, which were not among its
    // children.
    for (ColliderSlot* c : Colliders)
        if (c->Attached == &rb) Resolve(*c);
    RemoveWatch(*b);
    std::erase(Bodies, b);
    delete b;
}

// Adding a body also makes Bullet choose its lists and pairs from its current flags, so mode
// changes are made while it is out of the world.
void PhysicsWorld::Impl::AddToWorld(BodySlot& b) {
    int group, mask;
    FilterOf(b, group, mask);
    World.addRigidBody(b.Body.get(), group, mask);
    if (!b.Dynamic) b.Body->forceActivationState(DISABLE_DEACTIVATION);
    b.InWorld = true;
}

void PhysicsWorld::Impl::RemoveFromWorld(BodySlot& b) {
    World.removeRigidBody(b.Body.get());
    b.InWorld = false;
}

void PhysicsWorld::Impl::ApplyDamping(BodySlot& b) {
    b.Body->setDamping(DampingFor(b.Rb->_drag, StepDt), DampingFor(b.Rb->_angularDrag, StepDt));
}

// Sets up Bullet's flags, mass, gravity and damping from the component's settings. Call it while
// the body is out of the world, with b.Inertia already worked out.
void PhysicsWorld::Impl::ApplyBodyMode(BodySlot& b) {
    PhysicsBody& rb = *b.Rb;
    btRigidBody& body = *b.Body;
    b.Dynamic = !rb._isKinematic;
    int flags =
        body.getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT |
                                     btCollisionObject::CF_NO_CONTACT_RESPONSE);
    // A body without solid colliders falls, but touches nothing.
    if (b.Children.empty()) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    if (b.Dynamic) {
        body.setMassProps(std::max(rb._mass, 1e-4f), b.Inertia);
        // Follows setMassProps, which edits the static flag itself.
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
        // Bullet turns this acceleration into a force using the current mass, so the mass has to
        // be set first.
        body.setGravity(World.getGravity());
    } else {
        // Without this flag, addRigidBody would give the body the world's gravity again when it
        // rejoins.
        body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(btVector3(0, 0, 0));
    }
    ApplyDamping(b);
}

// Rebuilds the compound, mass and inertia of a dirty body and puts it back into the world with its
// velocity kept. The Bullet body is created on the first call and reused afterwards.
void PhysicsWorld::Impl::EnsureBuilt(BodySlot& b) {
    if (!b.Dirty) return;
    b.Dirty = false;
    PhysicsBody& rb = *b.Rb;
    Vec3 velocity = rb._velocity, angular = rb._angularVelocity;
    // A live dynamic body knows its velocity better than the component, whose values count for the
    // first build or after kinematic use.
    if (b.Body && b.Dynamic) {
        velocity = ToVec3(b.Body->getLinearVelocity());
        angular = ToVec3(b.Body->getAngularVelocity());
    }
    if (b.InWorld) RemoveFromWorld(b);

    const btTransform objectPose = ObjectPose(rb.GetObject());
    const btTransform toObject = objectPose.inverse();
    const float mass = std::max(rb._mass, 1e-4f);
    btCollisionShape* shape = &b.Placeholder;
    std::unique_ptr<btCompoundShape> compound;
    if (!b.Children.empty()) {
        compound = std::make_unique<btCompoundShape>(false, static_cast<int>(b.Children.size()));
        float totalVolume = 0;
        // The floor gives a shape without volume, such as an empty hull, a tiny share and keeps
        // the total above zero. A mass of 10 over volumes 3 and 1 is split into 7.5 and 2.5.
        for (ColliderSlot* c : b.Children) totalVolume += std::max(c->Volume, 1e-6f);
        std::vector<btScalar> masses;
        masses.reserve(b.Children.size());
        for (ColliderSlot* c : b.Children) {
            c->Relative = toObject * ObjectPose(c->ColliderComponent->GetObject()) * c->Offset;
            compound->addChildShape(c->Relative, c->Shape.get());
            masses.push_back(mass * std::max(c->Volume, 1e-6f) / totalVolume);
        }
        // The body frame sits at the centre of mass along the principal axes; the children are
        // placed relative to it.
        compound->calculatePrincipalAxisTransform(masses.data(), b.Principal, b.Inertia);
        const btTransform toPrincipal = b.Principal.inverse();
        // Two equal boxes at x = 0 and x = 2 have their centre at x = 1, so they end up one unit
        // to either side of it. The box of the compound is worked out once, after the loop.
        for (int i = 0; i < compound->getNumChildShapes(); ++i)
            compound->updateChildTransform(i, toPrincipal * b.Children[i]->Relative, false);
        compound->recalculateLocalAabb();
        shape = compound.get();
    } else {
        // Like a ball of half a unit across: it still turns when pushed.
        b.Principal.setIdentity();
        b.Inertia = btVector3(0.1f, 0.1f, 0.1f) * mass;
    }

    if (!b.Body) {
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, b.Inertia);
        b.Body = std::make_unique<btRigidBody>(info);
        b.Body->setUserPointer(static_cast<Slot*>(&b));
    } else {
        // Done before the old compound is freed by the assignment to b.Compound below.
        b.Body->setCollisionShape(shape);
    }
    b.Compound = std::move(compound);
    const btTransform pose = objectPose * b.Principal;
    b.Body->setWorldTransform(pose);
    // Bullet works out a kinematic body's velocity from the gap between these two transforms, so
    // they start equal and placing the body does not look like a fast move.
    b.Body->setInterpolationWorldTransform(pose);
    ApplyBodyMode(b);
    if (b.Dynamic) {
        b.Body->setLinearVelocity(ToBt(velocity));
        // Comes after ApplyBodyMode, which has updated the world inertia this line uses. Impulses
        // stored before the shape was known become spin here.
        btVector3 w = ToBt(angular) + b.Body->getInvInertiaTensorWorld() * ToBt(rb._pendingAngularImpulse);
        b.Body->setAngularVelocity(w);
    }
    // The Bullet body now holds these values; left in place, they could be applied again at a
    // later build.
    rb._velocity = rb._angularVelocity = rb._pendingAngularImpulse = Vec3();
    AddToWorld(b);
}

// Applies a new gravity or kinematic setting. A dirty body gets it through the full build;
// otherwise the body leaves and rejoins, because PairFilter looks at Dynamic and must be asked
// again for its pairs.
void PhysicsWorld::Impl::BodyChanged(BodySlot& b, bool keepVelocity) {
    if (b.Dirty || !b.Body) {
        EnsureBuilt(b);
        return;
    }
    btVector3 v = b.Body->getLinearVelocity(), w = b.Body->getAngularVelocity();
    bool wasDynamic = b.Dynamic;
    if (b.InWorld) RemoveFromWorld(b);
    ApplyBodyMode(b);
    if (b.Dynamic) {
        // A body that was kinematic starts at rest, since its Bullet velocity merely reflected how
        // code moved it.
        b.Body->setLinearVelocity(keepVelocity && wasDynamic ? v : btVector3(0, 0, 0));
        b.Body->setAngularVelocity(keepVelocity && wasDynamic ? w : btVector3(0, 0, 0));
    }
    AddToWorld(b);
}

// Pushes the object's placement to a built body; a dirty one is placed by EnsureBuilt. For a
// kinematic body the interpolation transform is left behind, so Bullet sees the move as motion and
// can push what it meets.
void PhysicsWorld::Impl::RefreshBody(BodySlot& b) {
    if (!b.Body || b.Dirty) return;
    const btTransform pose = ObjectPose(b.Rb->GetObject()) * b.Principal;
    b.Body->setWorldTransform(pose);
    if (b.Dynamic) {
        // Moved by code: a teleport that keeps its velocity.
        b.Body->setInterpolationWorldTransform(pose);
        b.Body->activate(true);
    }
    b.Body->updateInertiaTensor();
    if (b.InWorld) World.updateSingleAabb(b.Body.get());
}

void PhysicsWorld::Impl::Refresh(Watch& w, bool layerChanged) {
    if (w.WatchedSlot->Kind == SlotKind::Body) {
        BodySlot& b = *static_cast<BodySlot*>(w.WatchedSlot);
        // A body with children takes its layers from them, and their own watches handle a change.
        // Only a childless one uses its object's layer.
        if (layerChanged && b.Children.empty() && b.InWorld) {
            RemoveFromWorld(b);
            AddToWorld(b);
        }
        RefreshBody(b);
    } else {
        RefreshCollider(*static_cast<ColliderSlot*>(w.WatchedSlot), layerChanged);
    }
}

// Bullet copies group and mask when an object is added, so a changed layer table takes effect by
// adding the objects again.
void PhysicsWorld::Impl::RefreshFilters() {
    for (ColliderSlot* c : Colliders)
        if (c->Object) {
            DropStandalone(*c);
            MakeStandalone(*c);
        }
    for (BodySlot* b : Bodies)
        if (b->InWorld) {
            RemoveFromWorld(*b);
            AddToWorld(*b);
        }
}

// ---- stepping -------------------------------------------------------------------------------

void PhysicsWorld::Impl::Sync(bool layers) {
    if (Syncing) return;
    Syncing = true;
    // The common case is that nothing moved: keep the scan tight (Refresh never adds or removes
    // watches, so the count is read once).
    Watch* w = Watches.data();
    const size_t count = Watches.size();
    for (size_t i = 0; i < count; ++i) {
        uint32_t version = w[i].Object->GetTransform().Version();
        if (version == w[i].Version && (!layers || w[i].Object->Layer() == w[i].Layer)) continue;
        // Without layers the old value is stored back, so a layer change seen here but not handled
        // is still found by the next Sync that asks for layers.
        int layer = layers ? w[i].Object->Layer() : w[i].Layer;
        bool layerChanged = layer != w[i].Layer;
        w[i].Version = version;
        w[i].Layer = layer;
        Refresh(w[i], layerChanged);
    }
    // Bodies rebuilt earlier through Built leave the flag set; the test in the loop skips them.
    if (AnyBodyDirty) {
        AnyBodyDirty = false;
        for (BodySlot* b : Bodies)
            if (b->Dirty) EnsureBuilt(*b);
    }
    Syncing = false;
}

void PhysicsWorld::Impl::ApplyPending(float dt) {
    for (BodySlot* b : Bodies) {
        PhysicsBody& rb = *b->Rb;
        b->Moved = false;
        // Noted before the step: a body that falls asleep during it has still moved and must be
        // written back.
        b->WasActive = b->Body && b->Body->isActive();
        if (!b->Body || !b->InWorld) continue;
        btRigidBody& body = *b->Body;
        if (rb._hasMovePosition || rb._hasMoveRotation) {
            // The body's transform is at its centre of mass, so it is turned back into the
            // object's placement, the missing half is filled in from there, and the result goes
            // back to the centre of mass.
            const btTransform now = body.getWorldTransform() * b->Principal.inverse();
            btVector3 p = rb._hasMovePosition ? ToBt(rb._movePosition) : now.getOrigin();
            btQuaternion q = rb._hasMoveRotation ? ToBt(rb._moveRotation.Normalized()) : now.getRotation();
            const btTransform pose = btTransform(q, p) * b->Principal;
            body.setWorldTransform(pose);
            // A dynamic body jumps without gaining velocity; for a kinematic one the gap stays,
            // and Bullet takes its velocity from it.
            if (b->Dynamic) body.setInterpolationWorldTransform(pose);
            body.updateInertiaTensor();
            body.activate(true);
            rb._hasMovePosition = rb._hasMoveRotation = false;
            b->Moved = true;
            b->WasActive = true;
        }
        if (b->Dynamic) {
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
                // An acceleration becomes a change of velocity at once: 10 units per second
                // squared over 0.02 seconds adds 0.2.
                body.setLinearVelocity(body.getLinearVelocity() + ToBt(rb._pendingAcceleration * dt));
                push = true;
            }
            if (rb._pendingAngularAcceleration != Vec3()) {
                body.setAngularVelocity(body.getAngularVelocity() + ToBt(rb._pendingAngularAcceleration * dt));
                push = true;
            }
            if (push) {
                body.activate(true);
                b->WasActive = true;
            }
        }
        // Cleared for kinematic bodies too, so nothing stored earlier acts when they turn dynamic.
        rb._pendingForce = rb._pendingTorque = rb._pendingAcceleration = rb._pendingAngularAcceleration = Vec3();
    }
}

void PhysicsWorld::Impl::WriteBack() {
    for (BodySlot* b : Bodies) {
        if (!b->Body || !b->InWorld) continue;
        // A dynamic body is skipped if it slept both before and after the step, and a kinematic
        // one unless a Move request placed it, since its transform is otherwise already the
        // source.
        if (b->Dynamic ? !(b->WasActive || b->Body->isActive()) : !b->Moved) continue;
        const btTransform pose = b->Body->getWorldTransform() * b->Principal.inverse();
        b->Rb->GetTransform().SetPositionAndRotation(ToVec3(pose.getOrigin()), ToQuat(pose.getRotation()));
        // Written by the simulation, not moved by code.
        MarkSeen(*b);
        // The children moved along with the body's object, and without this the next Sync would
        // refresh each of them.
        for (ColliderSlot* c : b->Children) MarkSeen(*c);
    }
}

// Reads the contacts Bullet found in this step and lists the trigger pairs for Triggers.Update to
// work on.
void PhysicsWorld::Impl::CollectTriggerPairs() {
    std::vector<FoundPair>& found = Triggers.Found();
    const int manifolds = CollisionDispatcher.getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        const btPersistentManifold* m = CollisionDispatcher.getManifoldByIndexInternal(i);
        const Slot* s0 = SlotOf(m->getBody0());
        const Slot* s1 = SlotOf(m->getBody1());
        const bool first = s0->Kind == SlotKind::Trigger;
        // Skips pairs with no trigger in them, and pairs of two triggers.
        if (first == (s1->Kind == SlotKind::Trigger)) continue;
        const auto* trigger = static_cast<const ColliderSlot*>(first ? s0 : s1);
        const Slot* otherSlot = first ? s1 : s0;
        for (int k = 0; k < m->getNumContacts(); ++k) {
            const btManifoldPoint& p = m->getContactPoint(k);
            // Bullet also keeps contacts for shapes that are close but still apart; a positive
            // distance means they do not touch.
            if (p.getDistance() > 0) continue;
            const ColliderSlot* other;
            if (otherSlot->Kind == SlotKind::Body) {
                const auto* b = static_cast<const BodySlot*>(otherSlot);
                // The index must come from the other object's side of the contact, which is side 1
                // when the trigger is side 0.
                int child = first ? p.m_index1 : p.m_index0;
                if (b->Children.empty()) break;
                if (child < 0 || child >= static_cast<int>(b->Children.size())) child = 0;
                other = b->Children[child];
            } else {
                other = static_cast<const ColliderSlot*>(otherSlot);
            }
            // The body's filter was the union of its children's layers, so the exact child is
            // tested here. The pair's key puts the trigger's Id in the upper 32 bits and the
            // other's in the lower, so Ids 3 and 5 give 3 * 2^32 + 5. A child with several
            // contacts is listed more than once.
            if (Settings.LayersCollide(trigger->Layer, other->Layer) &&
                &other->ColliderComponent->GetObject() != &trigger->ColliderComponent->GetObject())
                found.push_back({(static_cast<uint64_t>(trigger->Id) << 32) | other->Id, trigger->ColliderComponent,
                                 other->ColliderComponent});
            // One touching point is enough, except that each child of a body is its own collider.
            if (otherSlot->Kind != SlotKind::Body) break;
        }
    }
}

// Advances the world by one step. Sync comes first so that forces and moves act on up-to-date
// bodies, and triggers come last so that their callbacks see the new transforms.
void PhysicsWorld::Impl::Step(float dt) {
    // Damping is converted for a given step length, so a new length means converting it again.
    // StepDt is set first, so bodies built in the Sync below use it too.
    if (dt != StepDt) {
        StepDt = dt;
        for (BodySlot* b : Bodies)
            if (b->Body) ApplyDamping(*b);
    }
    Sync(true);
    ApplyPending(dt);
    // With zero substeps Bullet takes a single step of exactly dt instead of cutting the time into
    // steps of its own.
    World.stepSimulation(dt, 0);
    WriteBack();
    CollectTriggerPairs();
    Triggers.Update();
}

// ---- public side ----------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld() : PhysicsWorld(PhysicsSettings{}) {}

PhysicsWorld::PhysicsWorld(const PhysicsSettings& settings) {
    // Runs before Impl creates Bullet objects, so their allocations are counted too.
    InstallAllocationCounter();
    _impl = std::make_unique<Impl>(settings);
}

PhysicsWorld::~PhysicsWorld() = default;

// Adds a world to the scene, or gives new settings to the one already there, so its colliders and
// bodies stay registered.
PhysicsWorld& PhysicsWorld::Install(Scene& scene, const PhysicsSettings& settings) {
    PhysicsWorld* w = scene.Systems().Find<PhysicsWorld>();
    if (w)
        w->ApplySettings(settings);
    else
        w = &scene.Systems().Add<PhysicsWorld>(settings);
    scene.GetTime().FixedFrameTime = settings.FixedStep;
    return *w;
}

const PhysicsSettings& PhysicsWorld::Settings() const { return _impl->Settings; }

void PhysicsWorld::ApplySettings(const PhysicsSettings& settings) {
    _impl->Settings = settings;
    SetGravity(settings.Gravity);
    _impl->RefreshFilters();
}

Vec3 PhysicsWorld::Gravity() const { return _impl->Settings.Gravity; }

// Bullet's setGravity passes the value on to active bodies only, so the loop reaches sleeping ones
// and wakes them; a body resting on the floor would otherwise ignore the change.
void PhysicsWorld::SetGravity(Vec3 gravity) {
    Impl& w = *_impl;
    w.Settings.Gravity = gravity;
    w.World.setGravity(ToBt(gravity));
    for (BodySlot* b : w.Bodies)
        if (b->Body && b->Rb->_useGravity) {
            b->Body->setGravity(ToBt(gravity));
            if (b->Dynamic) b->Body->activate(true);
        }
}

bool PhysicsWorld::QueriesHitTriggers() const { return _impl->Settings.QueriesHitTriggers; }
void PhysicsWorld::SetQueriesHitTriggers(bool hit) { _impl->Settings.QueriesHitTriggers = hit; }
bool PhysicsWorld::LayersCollide(int a, int b) const { return _impl->Settings.LayersCollide(a, b); }

void PhysicsWorld::SetLayerCollision(int a, int b, bool collide) {
    // Returns early because RefreshFilters takes every object out of the world and adds it again.
    if (_impl->Settings.LayersCollide(a, b) == collide) return;
    _impl->Settings.SetLayerCollision(a, b, collide);
    _impl->RefreshFilters();
}

// Finds the nearest collider along the ray. On a miss `hit` is left as it was. The automatic sync
// picks up moved objects but not changed layers, which wait for the next step or SyncTransforms.
bool PhysicsWorld::Raycast(Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask, RayHit& hit,
                           TriggerQuery triggers) {
    Impl& w = *_impl;
    w.SyncIfAuto();
    const float length = direction.Length();
    // The negated comparisons turn away NaN as well as zero and negative values.
    if (!(length > EPSILON) || !(maxDistance > 0) || layerMask == 0) return false;
    const Vec3 dir = direction / length;
    // An infinite distance is allowed; the cap keeps the ray's end point finite.
    const float distance = std::min(maxDistance, 1e6f);
    bool hitTriggers =
        triggers == TriggerQuery::UseGlobal ? w.Settings.QueriesHitTriggers : triggers == TriggerQuery::Collide;
    RayCast ray(ToBt(origin), ToBt(dir), distance, layerMask, hitTriggers);
    w.Broadphase.rayTest(ray.From, ray.From + ray.Dir * distance, ray);
    if (!ray.HitCollider) return false;
    hit.Distance = ray.Best;
    hit.Point = origin + dir * hit.Distance;
    hit.Normal = ToVec3(ray.Normal).Normalized();
    hit.Collider = ray.HitCollider;
    hit.PhysicsBody = ray.HitCollider->AttachedBody();
    return true;
}

void PhysicsWorld::SyncTransforms() { _impl->Sync(true); }

void PhysicsWorld::FixedStep(float dt) { _impl->Step(dt); }

int PhysicsWorld::TriggerPairCount() const { return _impl->Triggers.PairCount(); }
int PhysicsWorld::ColliderCount() const { return static_cast<int>(_impl->Colliders.size()); }
uint64_t PhysicsWorld::BulletAllocationCount() { return g_bulletAllocations.load(std::memory_order_relaxed); }

}  // namespace mf
