// The physics of one scene, on Bullet: rigid bodies, colliders, triggers, ray casts and the
// character mover. Add it with scene.Systems().Add<PhysicsWorld>(settings) or PhysicsWorld::Install;
// a scene whose colliders switch on without one gets one with default settings.
//
// Each fixed step (after the components' OnFixedStep): placements that code changed since the last
// step are pushed to the simulation, forces and MovePosition targets are applied, the simulation
// advances by exactly one step of dt, dynamic bodies write their placements back, and then the
// trigger callbacks run.
//
// Trigger rules:
// - A pair is a trigger collider and a solid collider (static, kinematic, dynamic or a character
//   mover) whose shapes overlap and whose layers collide. Two triggers never form a pair, nor do
//   colliders of the same object or of the same body.
// - OnTriggerEnter in the first step of an overlap, OnTriggerStay in every later step while it
//   lasts, OnTriggerLeave when it ends or when either collider is switched off, deactivated or
//   destroyed (delivered at once, from the collider's OnDisable).
// - Each callback goes to every enabled component of the collider's own object whose type has a
//   trigger hook, with the other collider as argument: first the trigger's side, then the other's.
// - Pairs are delivered in a fixed order (by when the colliders were switched on), so runs repeat.
//   Callbacks may switch colliders off, deactivate or destroy objects and start routines.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/Math.h"
#include "engine/physics/PhysicsSettings.h"
#include "engine/scene/Scene.h"

namespace mf {

class Collider;
class PhysicsBody;
class CharacterMover;
namespace physics_detail {
struct ColliderSlot;
struct BodySlot;
}  // namespace physics_detail

struct RayHit {
    Vec3 Point;
    Vec3 Normal;
    float Distance = 0;
    mf::Collider* Collider = nullptr;
    mf::PhysicsBody* PhysicsBody = nullptr;  // the body the collider belongs to, if any
};

// Whether one ray cast sees triggers.
enum class TriggerQuery { UseGlobal, Ignore, Collide };

constexpr uint32_t ALL_LAYERS = 0xFFFFFFFFu;
constexpr uint32_t LayerBit(int layer) { return 1u << layer; }

class PhysicsWorld : public SceneSystem {
public:
    PhysicsWorld();
    explicit PhysicsWorld(const PhysicsSettings& settings);
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // The scene's world with these settings; also sets the scene's physics step to theirs.
    static PhysicsWorld& Install(Scene& scene, const PhysicsSettings& settings);

    const PhysicsSettings& Settings() const;
    void ApplySettings(const PhysicsSettings& settings);
    Vec3 Gravity() const;
    void SetGravity(Vec3 gravity);
    bool QueriesHitTriggers() const;
    void SetQueriesHitTriggers(bool hit);
    bool LayersCollide(int a, int b) const;
    void SetLayerCollision(int a, int b, bool collide);

    // The closest enabled collider on a layer in `LayerMask` along the ray, within maxDistance.
    // A collider the ray starts inside is not reported.
    bool Raycast(Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask, RayHit& hit,
                 TriggerQuery triggers = TriggerQuery::UseGlobal);
    bool Raycast(Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask = ALL_LAYERS) {
        RayHit ignored;
        return Raycast(origin, direction, maxDistance, layerMask, ignored);
    }

    // Pushes placements (and layers) changed by code to the simulation now. Queries pick up moved
    // placements by themselves while Settings().AutoSyncTransforms is on; an object moved to another
    // layer counts from the next step or SyncTransforms.
    void SyncTransforms();

    void FixedStep(float dt) override;

    // For tests and benchmarks.
    int TriggerPairCount() const;
    int ColliderCount() const;
    // Allocations Bullet has made in this process (it allocates outside operator new).
    static uint64_t BulletAllocationCount();

    struct Impl;  // the Bullet side; private to engine/physics

private:
    friend class Collider;
    friend class PhysicsBody;
    friend class CharacterMover;

    std::unique_ptr<Impl> _impl;
};

}  // namespace mf
