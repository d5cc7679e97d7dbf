// Private to engine/physics: the Bullet side of the physics world. Only this folder's .cpp files
// include it; game code sees the public headers, which name no Bullet type.
#pragma once

#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/TriggerTracker.h"
#include "engine/scene/SceneObject.h"

namespace mf::physics_detail {

inline btVector3 ToBt(Vec3 v) { return {v.x, v.y, v.z}; }
inline btQuaternion ToBt(Quat q) { return {q.x, q.y, q.z, q.w}; }
inline Vec3 ToVec3(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline Quat ToQuat(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }

// Placement of a scene object without its scale (scale goes into the shapes).
inline btTransform ObjectPose(const SceneObject& o) {
    const Transform& t = o.GetTransform();
    return btTransform(ToBt(t.Rotation()), ToBt(t.Position()));
}

enum class SlotKind : uint8_t {
    Static,     // a solid collider without a body: its own Bullet object
    Trigger,    // a trigger collider (with or without a body): its own Bullet object
    Mover,      // a character mover: its own kinematic Bullet object
    BodyChild,  // a solid collider inside a body's compound shape
    Body,       // a Rigidbody's Bullet body
};

// What every Bullet object's user pointer points at.
struct Slot {
    SlotKind kind;
    int watch = -1;  // index in the world's list of watched placements
};

struct BodySlot;

struct ColliderSlot : Slot {
    Collider* collider = nullptr;
    uint32_t id = 0;  // serial number: orders trigger pairs the same way every run
    int layer = 0;
    Rigidbody* attached = nullptr;  // the body it belongs to (for triggers: the body it rides on)
    BodySlot* body = nullptr;       // BodyChild only
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btCollisionObject> object;          // Static, Trigger, Mover
    btTransform offset = btTransform::getIdentity();    // shape frame in the object's frame
    btTransform relative = btTransform::getIdentity();  // BodyChild: shape frame in the body object's frame
    Vec3 builtScale;                                    // the object's world scale the shape was built for
    float volume = 0;
    bool inWorld = false;
};

struct BodySlot : Slot {
    Rigidbody* rb = nullptr;
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCompoundShape> compound;
    btSphereShape placeholder{0.0f};                     // the shape of a body without solid colliders
    std::vector<ColliderSlot*> children;                 // in compound child order
    btTransform principal = btTransform::getIdentity();  // centre of mass and principal axes in the object frame
    btVector3 inertia{0, 0, 0};
    bool dirty = true;  // the shape or mass must be rebuilt before the body is used
    bool inWorld = false;
    bool dynamic = false;    // simulated (not kinematic)
    bool moved = false;      // a MovePosition / MoveRotation was applied in this step
    bool wasActive = false;  // awake when the step began
};

struct Watch {
    const SceneObject* object;
    uint32_t version;
    int layer;
    Slot* slot;
};

inline Slot* SlotOf(const btCollisionObject* o) { return static_cast<Slot*>(o->getUserPointer()); }
inline Slot* SlotOf(const btBroadphaseProxy* p) {
    return SlotOf(static_cast<const btCollisionObject*>(p->m_clientObject));
}

// The collider behind a contact or hit on a Bullet object; `childIndex` picks the child of a body.
Collider* ColliderOf(const btCollisionObject* object, int childIndex);

// Builds the Bullet shape of a collider for an object of the given world scale. `offset` receives
// the shape's frame in the object's frame; `volume` its volume (for spreading a body's mass).
std::unique_ptr<btCollisionShape> BuildShape(const ColliderShape& shape, Vec3 scale, btTransform& offset,
                                             float& volume);

// Where a ray (unit direction) first enters a shape placed at `pose`, within maxDistance; a shape the
// ray starts inside is not hit. The normal is in world space.
bool RayShape(const btCollisionObject* object, const btCollisionShape& shape, const btTransform& pose,
              const btVector3& from, const btVector3& dir, btScalar maxDistance, btScalar& distance, btVector3& normal);

class Dispatcher : public btCollisionDispatcher {
public:
    using btCollisionDispatcher::btCollisionDispatcher;
    bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override;
};

class PairFilter : public btOverlapFilterCallback {
public:
    bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override;
};

}  // namespace mf::physics_detail

namespace mf {

struct PhysicsWorld::Impl {
    explicit Impl(const PhysicsSettings& s);
    ~Impl();

    // Registration, from the components' enable / disable hooks.
    void AddCollider(Collider& c);
    void RemoveCollider(Collider& c);
    void ColliderChanged(Collider& c);
    void AddBody(Rigidbody& rb);
    void RemoveBody(Rigidbody& rb);
    void BodyChanged(physics_detail::BodySlot& b, bool keepVelocity);

    // Pushes placements changed by code to Bullet and rebuilds dirty bodies; with `layers`, also
    // picks up objects moved to another layer (queries skip that: it halves what they touch).
    void Sync(bool layers);
    void SyncIfAuto() {
        if (settings.AutoSyncTransforms) Sync(false);
    }
    void EnsureBuilt(physics_detail::BodySlot& b);
    void MarkDirty(physics_detail::BodySlot& b) {
        b.dirty = true;
        anyBodyDirty = true;
    }

    void Step(float dt);

    // Internals.
    void AddWatch(physics_detail::Slot& slot, const SceneObject& object);
    void RemoveWatch(physics_detail::Slot& slot);
    void Refresh(physics_detail::Watch& w, bool layerChanged);
    void RefreshCollider(physics_detail::ColliderSlot& c, bool layerChanged);
    void RefreshBody(physics_detail::BodySlot& b);
    Rigidbody* OwnerBody(const Collider& c) const;
    void Resolve(physics_detail::ColliderSlot& c);
    void ResolveSubtree(SceneObject& root);
    void MakeStandalone(physics_detail::ColliderSlot& c);
    void DropStandalone(physics_detail::ColliderSlot& c);
    void JoinBody(physics_detail::ColliderSlot& c, physics_detail::BodySlot& b);
    void LeaveBody(physics_detail::ColliderSlot& c);
    void RebuildShape(physics_detail::ColliderSlot& c);
    void PlaceStandalone(physics_detail::ColliderSlot& c);
    void ApplyBodyMode(physics_detail::BodySlot& b);
    void ApplyDamping(physics_detail::BodySlot& b);
    void AddToWorld(physics_detail::BodySlot& b);
    void RemoveFromWorld(physics_detail::BodySlot& b);
    void FilterOf(const physics_detail::ColliderSlot& c, int& group, int& mask) const;
    void FilterOf(const physics_detail::BodySlot& b, int& group, int& mask) const;
    void RefreshFilters();
    void ApplyPending(float dt);
    void WriteBack();
    void CollectTriggerPairs();
    void MarkSeen(const physics_detail::Slot& slot);

    PhysicsSettings settings;
    physics_detail::PairFilter filter;  // outlives the world that points at it
    btDefaultCollisionConfiguration configuration;
    physics_detail::Dispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    physics_detail::TriggerTracker triggers;

    std::vector<physics_detail::Watch> watches;
    std::vector<physics_detail::BodySlot*> bodies;
    std::vector<physics_detail::ColliderSlot*> colliders;
    std::vector<Collider*> scratchColliders;
    uint32_t nextColliderId = 1;
    float stepDt = Time::DEFAULT_FIXED_STEP;
    bool syncing = false;
    bool anyBodyDirty = false;
};

}  // namespace mf
