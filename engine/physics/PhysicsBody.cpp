/*
 * Keeps a body's settings on the component and passes changes on to the Bullet body when there is
 * one. OnEnable asks the world for a slot, and OnDisable or the destructor gives it back; the
 * Bullet body itself is made later, when Built or the world's Sync first needs it. Velocities and
 * impulses go straight to that body, or wait in the component's fields until EnsureBuilt hands
 * them over. Forces, accelerations and Move requests wait for the next physics step.
 */
#include "engine/physics/PhysicsBody.h"

#include <algorithm>

#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/PhysicsWorld.h"

namespace mf {

using namespace physics_detail;

MF_REFLECT(PhysicsBody) {
    t.Field<&PhysicsBody::_mass>("Mass");
    t.Field<&PhysicsBody::_drag>("Drag");
    t.Field<&PhysicsBody::_angularDrag>("AngularDrag");
    t.Field<&PhysicsBody::_useGravity>("Gravity");
    t.Field<&PhysicsBody::_isKinematic>("Kinematic");
}

// OnDisable may have given the slot back already, and a world destroyed first has cleared both
// pointers, so the check stops a second removal.
PhysicsBody::~PhysicsBody() {
    if (_slot && _world) _world->_impl->RemoveBody(*this);
}

void PhysicsBody::OnEnable() {
    _world = &GetScene().Systems().Get<PhysicsWorld>();
    _world->_impl->AddBody(*this);
}

void PhysicsBody::OnDisable() {
    if (_slot && _world) _world->_impl->RemoveBody(*this);
}

// EnsureBuilt returns at once for a clean slot, so repeated calls are cheap. The velocity and
// impulse calls go through here and so act on a body that already has its latest mass and shape.
BodySlot* PhysicsBody::Built() const {
    if (!_slot || !_world) return nullptr;
    _world->_impl->EnsureBuilt(*_slot);
    return _slot->Body ? _slot : nullptr;
}

void PhysicsBody::SetMass(float mass) {
    // The floor keeps divisions by the mass finite. Inertia depends on the mass too, so the body
    // is rebuilt before its next use.
    _mass = std::max(mass, 1e-4f);
    if (_slot) _world->_impl->MarkDirty(*_slot);
}

void PhysicsBody::SetDrag(float drag) {
    _drag = std::max(drag, 0.0f);
    // Nothing is lost without a Bullet body: ApplyBodyMode reads the drag when one is made.
    if (_slot && _slot->Body) _world->_impl->ApplyDamping(*_slot);
}

void PhysicsBody::SetAngularDrag(float drag) {
    _angularDrag = std::max(drag, 0.0f);
    if (_slot && _slot->Body) _world->_impl->ApplyDamping(*_slot);
}

void PhysicsBody::SetUseGravity(bool gravity) {
    if (_useGravity == gravity) return;
    _useGravity = gravity;
    if (_slot && _slot->Body) _world->_impl->BodyChanged(*_slot, true);
}

void PhysicsBody::SetIsKinematic(bool kinematic) {
    if (_isKinematic == kinematic) return;
    _isKinematic = kinematic;
    // Cleared here as well, because a body that is not built yet would otherwise start with these
    // stored values.
    _velocity = _angularVelocity = _pendingAngularImpulse = Vec3();
    if (_slot && _slot->Body) _world->_impl->BodyChanged(*_slot, false);
}

Vec3 PhysicsBody::Velocity() const {
    if (BodySlot* b = Built()) return ToVec3(b->Body->getLinearVelocity());
    return _velocity;
}

void PhysicsBody::SetVelocity(Vec3 velocity) {
    if (_isKinematic) return;
    if (BodySlot* b = Built()) {
        b->Body->setLinearVelocity(ToBt(velocity));
        b->Body->activate(true);
    } else {
        _velocity = velocity;
    }
}

Vec3 PhysicsBody::AngularVelocity() const {
    if (BodySlot* b = Built()) return ToVec3(b->Body->getAngularVelocity());
    return _angularVelocity;
}

void PhysicsBody::SetAngularVelocity(Vec3 angularVelocity) {
    if (_isKinematic) return;
    if (BodySlot* b = Built()) {
        b->Body->setAngularVelocity(ToBt(angularVelocity));
        b->Body->activate(true);
    } else {
        _angularVelocity = angularVelocity;
    }
}

Vec3 PhysicsBody::Position() const { return GetTransform().Position(); }
void PhysicsBody::SetPosition(Vec3 position) { GetTransform().SetPosition(position); }
Quat PhysicsBody::Rotation() const { return GetTransform().Rotation(); }
void PhysicsBody::SetRotation(Quat rotation) { GetTransform().SetRotation(rotation); }

Vec3 PhysicsBody::WorldCenterOfMass() const {
    if (BodySlot* b = Built()) return ToVec3(ObjectPose(GetObject()) * b->Principal.getOrigin());
    return GetTransform().Position();
}

void PhysicsBody::MovePosition(Vec3 position) {
    // A second call before the step replaces the first. Position and rotation have separate flags,
    // so ApplyPending can change one and keep the other.
    _movePosition = position;
    _hasMovePosition = true;
}

void PhysicsBody::MoveRotation(Quat rotation) {
    _moveRotation = rotation;
    _hasMoveRotation = true;
}

void PhysicsBody::AddForce(Vec3 force, ForceKind mode) {
    // Forces never move a kinematic body.
    if (_isKinematic) return;
    switch (mode) {
        // Calls add up until ApplyPending uses the sum and clears it.
        case ForceKind::Force: _pendingForce += force; break;
        case ForceKind::Acceleration: _pendingAcceleration += force; break;
        case ForceKind::Impulse:
            if (BodySlot* b = Built()) {
                b->Body->applyCentralImpulse(ToBt(force));
                b->Body->activate(true);
            } else {
                // The same change Bullet would make: an impulse of 6 on a mass of 2 adds 3 to the
                // starting velocity.
                _velocity += force / std::max(_mass, 1e-4f);
            }
            break;
        case ForceKind::VelocityStep:
            if (BodySlot* b = Built()) {
                b->Body->setLinearVelocity(b->Body->getLinearVelocity() + ToBt(force));
                b->Body->activate(true);
            } else {
                _velocity += force;
            }
            break;
    }
}

void PhysicsBody::AddTorque(Vec3 torque, ForceKind mode) {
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

// Turning the torque by the object's rotation gives the world axes that AddTorque expects.
void PhysicsBody::AddLocalTorque(Vec3 torque, ForceKind mode) { AddTorque(Rotation() * torque, mode); }

}  // namespace mf
