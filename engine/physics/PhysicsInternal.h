// Private to engine/physics: the Bullet side of the physics world. Only this folder's .cpp files
// include it; game code sees the public headers, which name no Bullet type.
#pragma once

#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/TriggerTracker.h"
#include "engine/scene/SceneObject.h"

namespace mf::physics_detail {

inline btVector3 ToBt(Vec3 v) { return {v.x, v.y, v.z}; }
inline btQuaternion ToBt(Quat q) { return {q.x, q.y, q.z, q.w}; }
inline Vec3 ToVec3(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline Quat ToQuat(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }
inline Vec3 Abs(Vec3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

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
    Body,       // a PhysicsBody's Bullet body
};

// What every Bullet object's user pointer points at.
struct Slot {
    SlotKind Kind;
    int Watch = -1;  // index in the world's list of watched placements
};

struct BodySlot;

struct ColliderSlot : Slot {
    Collider* ColliderComponent = nullptr;
    uint32_t Id = 0;  // serial number: orders trigger pairs the same way every run
    int Layer = 0;
    PhysicsBody* Attached = nullptr;  // the body it belongs to (for triggers: the body it rides on)
    BodySlot* Body = nullptr;         // BodyChild only
    std::unique_ptr<btCollisionShape> Shape;
    std::unique_ptr<btCollisionObject> Object;          // Static, Trigger, Mover
    btTransform Offset = btTransform::getIdentity();    // shape frame in the object's frame
    btTransform Relative = btTransform::getIdentity();  // BodyChild: shape frame in the body object's frame
    Vec3 BuiltScale;                                    // the object's world scale the shape was built for
    float Volume = 0;
    bool InWorld = false;
};

struct BodySlot : Slot {
    PhysicsBody* Rb = nullptr;
    std::unique_ptr<btRigidBody> Body;
    std::unique_ptr<btCompoundShape> Compound;
    btSphereShape Placeholder{0.0f};                     // the shape of a body without solid colliders
    std::vector<ColliderSlot*> Children;                 // in compound child order
    btTransform Principal = btTransform::getIdentity();  // centre of mass and principal axes in the object frame
    btVector3 Inertia{0, 0, 0};
    bool Dirty = true;  // the shape or mass must be rebuilt before the body is used
    bool InWorld = false;
    bool Dynamic = false;    // simulated (not kinematic)
    bool Moved = false;      // a MovePosition / MoveRotation was applied in this step
    bool WasActive = false;  // awake when the step began
};

struct Watch {
    const SceneObject* Object;
    uint32_t Version;
    int Layer;
    Slot* WatchedSlot;
};

inline Slot* SlotOf(const btCollisionObject* o) { return static_cast<Slot*>(o->getUserPointer()); }
inline Slot* SlotOf(const btBroadphaseProxy* p) {
    return SlotOf(static_cast<const btCollisionObject*>(p->m_clientObject));
}

// The collider behind a contact or hit on a Bullet object; `childIndex` picks the child of a body.
Collider* ColliderOf(const btCollisionObject* object, int childIndex);

// Builds the Bullet shape of a collider for an object of the given world scale. `offset` receives
// the shape's frame in the object's frame; `Volume` its volume (for spreading a body's mass).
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
    void AddBody(PhysicsBody& rb);
    void RemoveBody(PhysicsBody& rb);
    void BodyChanged(physics_detail::BodySlot& b, bool keepVelocity);

    // Pushes placements changed by code to Bullet and rebuilds dirty bodies; with `Layers`, also
    // picks up objects moved to another layer (queries skip that: it halves what they touch).
    void Sync(bool layers);
    void SyncIfAuto() {
        if (Settings.AutoSyncTransforms) Sync(false);
    }
    void EnsureBuilt(physics_detail::BodySlot& b);
    void MarkDirty(physics_detail::BodySlot& b) {
        b.Dirty = true;
        AnyBodyDirty = true;
    }

    void Step(float dt);

    // Internals.
    void AddWatch(physics_detail::Slot& slot, const SceneObject& object);
    void RemoveWatch(physics_detail::Slot& slot);
    void Refresh(physics_detail::Watch& w, bool layerChanged);
    void RefreshCollider(physics_detail::ColliderSlot& c, bool layerChanged);
    void RefreshBody(physics_detail::BodySlot& b);
    PhysicsBody* OwnerBody(const Collider& c) const;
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

    PhysicsSettings Settings;
    physics_detail::PairFilter Filter;  // outlives the world that points at it
    btDefaultCollisionConfiguration Configuration;
    physics_detail::Dispatcher CollisionDispatcher{&Configuration};
    btDbvtBroadphase Broadphase;
    btSequentialImpulseConstraintSolver Solver;
    btDiscreteDynamicsWorld World{&CollisionDispatcher, &Broadphase, &Solver, &Configuration};
    physics_detail::TriggerTracker Triggers;

    std::vector<physics_detail::Watch> Watches;
    std::vector<physics_detail::BodySlot*> Bodies;
    std::vector<physics_detail::ColliderSlot*> Colliders;
    std::vector<Collider*> ScratchColliders;
    uint32_t NextColliderId = 1;
    float StepDt = Time::DEFAULT_FIXED_STEP;
    bool Syncing = false;
    bool AnyBodyDirty = false;
};

}  // namespace mf
