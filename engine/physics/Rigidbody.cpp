/*
 * Passes a body's settings, velocities and impulses to its slot in the physics world, or keeps
 * them in its own fields while there is no simulated body. OnEnable registers with the scene's
 * world; OnDisable and the destructor take the body out again. Velocities and impulses go through
 * Built, so they act on an up-to-date body. Continuous forces and move targets are only stored
 * here, for the next step.
 */
#include "engine/physics/Rigidbody.h"

#include <algorithm>

#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/PhysicsWorld.h"

namespace mf {

using namespace physics_detail;

MF_REFLECT(Rigidbody) {
    t.Field<&Rigidbody::_mass>("Mass");
    t.Field<&Rigidbody::_drag>("Drag");
    t.Field<&Rigidbody::_angularDrag>("AngularDrag");
    t.Field<&Rigidbody::_useGravity>("Gravity");
    t.Field<&Rigidbody::_isKinematic>("Kinematic");
}

Rigidbody::~Rigidbody() {
    // Covers a body that is destroyed while it still holds a slot.
    if (_slot && _world) _world->_impl->RemoveBody(*this);
}

void Rigidbody::OnEnable() {
    _world = &PhysicsWorld::Of(GetScene());
    _world->_impl->AddBody(*this);
}

void Rigidbody::OnDisable() {
    if (_slot && _world) _world->_impl->RemoveBody(*this);
}

BodySlot* Rigidbody::Built() const {
    if (!_slot || !_world) return nullptr;
    _world->_impl->EnsureBuilt(*_slot);
    // The slot can still lack a body after the build. Callers treat that like not being in a world
    // and use the kept values.
    return _slot->Body ? _slot : nullptr;
}

void Rigidbody::SetMass(float mass) {
    // Bullet takes a mass of zero for a static body, so 0 or less becomes 0.0001.
    _mass = std::max(mass, 1e-4f);
    if (_slot) _world->_impl->MarkDirty(*_slot);
}

void Rigidbody::SetDrag(float drag) {
    _drag = std::max(drag, 0.0f);
    // Without a simulated body the new drag just stays in the field.
    if (_slot && _slot->Body) _world->_impl->ApplyDamping(*_slot);
}

void Rigidbody::SetAngularDrag(float drag) {
    _angularDrag = std::max(drag, 0.0f);
    if (_slot && _slot->Body) _world->_impl->ApplyDamping(*_slot);
}

void Rigidbody::SetUseGravity(bool gravity) {
    if (_useGravity == gravity) return;
    _useGravity = gravity;
    if (_slot && _slot->Body) _world->_impl->BodyChanged(*_slot, true);
}

void Rigidbody::SetIsKinematic(bool kinematic) {
    // Setting the same value again must not reset the velocities.
    if (_isKinematic == kinematic) return;
    _isKinematic = kinematic;
    _velocity = _angularVelocity = _pendingAngularImpulse = Vec3();
    if (_slot && _slot->Body) _world->_impl->BodyChanged(*_slot, false);
}

Vec3 Rigidbody::Velocity() const {
    if (BodySlot* b = Built()) return ToVec3(b->Body->getLinearVelocity());
    return _velocity;
}

void Rigidbody::SetVelocity(Vec3 velocity) {
    if (_isKinematic) return;
    if (BodySlot* b = Built()) {
        b->Body->setLinearVelocity(ToBt(velocity));
        // Bullet does not move a sleeping body, and setting its velocity does not wake it.
        b->Body->activate(true);
    } else {
        _velocity = velocity;
    }
}

Vec3 Rigidbody::AngularVelocity() const {
    if (BodySlot* b = Built()) return ToVec3(b->Body->getAngularVelocity());
    return _angularVelocity;
}

void Rigidbody::SetAngularVelocity(Vec3 angularVelocity) {
    if (_isKinematic) return;
    if (BodySlot* b = Built()) {
        b->Body->setAngularVelocity(ToBt(angularVelocity));
        b->Body->activate(true);
    } else {
        _angularVelocity = angularVelocity;
    }
}

Vec3 Rigidbody::Position() const { return GetTransform().Position(); }
void Rigidbody::SetPosition(Vec3 position) { GetTransform().SetPosition(position); }
Quat Rigidbody::Rotation() const { return GetTransform().Rotation(); }
void Rigidbody::SetRotation(Quat rotation) { GetTransform().SetRotation(rotation); }

Vec3 Rigidbody::WorldCenterOfMass() const {
    // Principal's origin is the centre of mass in the object's frame, so the object's pose takes
    // it to world space. Without a body the object's own origin has to do.
    if (BodySlot* b = Built()) return ToVec3(ObjectPose(GetObject()) * b->Principal.getOrigin());
    return GetTransform().Position();
}

void Rigidbody::MovePosition(Vec3 position) {
    // A later call before the step replaces the target. Position and rotation have flags of their
    // own, so either can be set alone.
    _movePosition = position;
    _hasMovePosition = true;
}

void Rigidbody::MoveRotation(Quat rotation) {
    _moveRotation = rotation;
    _hasMoveRotation = true;
}

void Rigidbody::AddForce(Vec3 force, ForceKind mode) {
    // Forces never move a kinematic body.
    if (_isKinematic) return;
    switch (mode) {
        // Several calls before a step add up.
        case ForceKind::Force: _pendingForce += force; break;
        case ForceKind::Acceleration: _pendingAcceleration += force; break;
        case ForceKind::Impulse:
            if (BodySlot* b = Built()) {
                b->Body->applyCentralImpulse(ToBt(force));
                b->Body->activate(true);
            } else {
                // The velocity change the impulse would give a simulated body: 6 at mass 2 adds 3.
                // The floor is repeated because reflection writes _mass without going through
                // SetMass.
                _velocity += force / std::max(_mass, 1e-4f);
            }
            break;
        case ForceKind::VelocityStep:
            if (BodySlot* b = Built()) {
                // Mass plays no part here, unlike in the impulse case.
                b->Body->setLinearVelocity(b->Body->getLinearVelocity() + ToBt(force));
                b->Body->activate(true);
            } else {
                _velocity += force;
            }
            break;
    }
}

void Rigidbody::AddTorque(Vec3 torque, ForceKind mode) {
    if (_isKinematic) return;
    switch (mode) {
        case ForceKind::Force: _pendingTorque += torque; break;
        case ForceKind::Acceleration: _pendingAngularAcceleration += torque; break;
        case ForceKind::Impulse:
            if (BodySlot* b = Built()) {
                b->Body->applyTorqueImpulse(ToBt(torque));
                b->Body->activate(true);
            } else {
                // The inertia is known only once the body's shape is.
                _pendingAngularImpulse += torque;
            }
            break;
        case ForceKind::VelocityStep:
            if (BodySlot* b = Built()) {
                b->Body->setAngularVelocity(b->Body->getAngularVelocity() + ToBt(torque));
                b->Body->activate(true);
            } else {
                _angularVelocity += torque;
            }
            break;
    }
}

// The torque is turned into world axes with the rotation at the time of the call, so a stored one
// does not follow later turns.
void Rigidbody::AddRelativeTorque(Vec3 torque, ForceKind mode) { AddTorque(Rotation() * torque, mode); }

}  // namespace mf
