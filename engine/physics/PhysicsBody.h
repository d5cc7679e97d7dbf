// A body the physics simulation moves. Its shape is every solid collider on its object and on the
// objects below it (down to the next PhysicsBody); its centre of mass and inertia follow from those
// shapes with the mass spread evenly through their volume.
//
// A dynamic body writes its placement back into the transform after every physics step. A
// kinematic body is moved only by code: it follows its transform (or MovePosition / MoveRotation)
// and pushes dynamic bodies out of the way, but forces do not move it.
//
// Everything may be called before the body has joined a world (a piece that is thrown in the same
// call that switches its object on): velocities and impulses are kept and applied when it joins.
#pragma once

#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace mf {

class PhysicsWorld;
namespace physics_detail {
struct BodySlot;
}

enum class ForceKind {
    Force,         // newtons, spread over the next physics step; mass matters
    Acceleration,  // units per second squared over the next physics step; mass does not matter
    Impulse,       // changes the velocity at once by impulse / mass
    VelocityStep,  // changes the velocity at once by the given amount
};

class PhysicsBody : public Component {
    MF_TYPE(PhysicsBody)
public:
    ~PhysicsBody() override;

    float Mass() const { return _mass; }
    void SetMass(float mass);
    // Linear and angular drag, as a rate per second (0 = none).
    float Drag() const { return _drag; }
    void SetDrag(float drag);
    float AngularDrag() const { return _angularDrag; }
    void SetAngularDrag(float drag);
    bool UseGravity() const { return _useGravity; }
    void SetUseGravity(bool gravity);
    bool IsKinematic() const { return _isKinematic; }
    // Switching resets both velocities: a part that is let go starts at rest.
    void SetIsKinematic(bool kinematic);

    // World units per second; angular velocity in radians per second about world axes.
    Vec3 Velocity() const;
    void SetVelocity(Vec3 velocity);
    Vec3 AngularVelocity() const;
    void SetAngularVelocity(Vec3 angularVelocity);

    // The placement of the body's object (its origin, not the centre of mass). Setting it moves the
    // object at once.
    Vec3 Position() const;
    void SetPosition(Vec3 position);
    Quat Rotation() const;
    void SetRotation(Quat rotation);
    Vec3 WorldCenterOfMass() const;

    // Moves the body to the given placement at the next physics step. A kinematic body pushes what
    // lies in the way; its transform follows after the step.
    void MovePosition(Vec3 position);
    void MoveRotation(Quat rotation);

    // Forces and impulses act at the centre of mass, in world axes unless named relative.
    void AddForce(Vec3 force, ForceKind mode = ForceKind::Force);
    void AddTorque(Vec3 torque, ForceKind mode = ForceKind::Force);
    // Torque about the body's own axes.
    void AddLocalTorque(Vec3 torque, ForceKind mode = ForceKind::Force);
    void AddImpulse(Vec3 impulse) { AddForce(impulse, ForceKind::Impulse); }
    void AddAngularImpulse(Vec3 angularImpulse) { AddTorque(angularImpulse, ForceKind::Impulse); }

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class PhysicsWorld;

    // The simulated body, made or rebuilt first if needed; nullptr while not in a world.
    physics_detail::BodySlot* Built() const;

    float _mass = 1.0f;
    float _drag = 0.0f;
    float _angularDrag = 0.05f;
    bool _useGravity = true;
    bool _isKinematic = false;

    PhysicsWorld* _world = nullptr;
    physics_detail::BodySlot* _slot = nullptr;

    // Kept while there is no simulated body (and handed to it when it is made).
    Vec3 _velocity;
    Vec3 _angularVelocity;
    Vec3 _pendingAngularImpulse;
    // Applied in the next physics step.
    Vec3 _pendingForce;
    Vec3 _pendingTorque;
    Vec3 _pendingAcceleration;
    Vec3 _pendingAngularAcceleration;
    bool _hasMovePosition = false;
    bool _hasMoveRotation = false;
    Vec3 _movePosition;
    Quat _moveRotation;
};

}  // namespace mf
