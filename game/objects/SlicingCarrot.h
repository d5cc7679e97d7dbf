// A carrot stuck in the ground, built as a stack of slices. Each touch of a cutter makes it hop
// 1.75 units away from the character while the slice at ground level stays behind and floats up,
// spinning; the next slice drops to ground level. After the last slice the floating slices calm
// down, gather into an assembled carrot and fly into the vegetable counter, which adds one to the
// vegetable total; then the carrot destroys itself. A carrot destroyed before that (a field reset
// clearing its entities) is never counted.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/Curve.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/render/Camera.h"
#include "engine/scene/Component.h"
#include "engine/scene/SceneObject.h"
#include "game/core/GameEvent.h"
#include "game/core/Layers.h"

namespace mf {

class SlicingCarrot : public Component {
    MF_TYPE(SlicingCarrot)
public:
    // How far a carrot hops, and the band of world z it stays in.
    static constexpr float JUMP_DISTANCE = 1.75f;
    static constexpr float MIN_Z = 0.0f;
    static constexpr float MAX_Z = 22.0f;
    // A cut slice is lifted this much above the slice that replaces it.
    static constexpr float SLICE_LIFT = 0.4f;
    // Slices fly into the vegetable counter on this layer.
    static constexpr int LAYER_COLLECTABLES = GameLayers::COLLECTABLES;

    void OnStart() override;
    // A cutter (an object with a GrassMower) in the trigger slices, at most once per cooldown.
    void OnTriggerStay(Collider& other) override;

    // For tests and diagnostics.
    int CurrentSliceIndex() const { return _currentSliceIndex; }
    int SliceCount() const { return static_cast<int>(_slices.size()); }
    PhysicsBody* SliceBody(int i) const { return _slices[i].Get(); }
    SceneObject* Holder() const { return _tmp.Get(); }

private:
    void UpdateCarrotDepth();
    void Jump(Vec3 direction);
    void Slice();
    Routine SliceCooldown();
    Routine CarrotAssembly();
    Routine FollowCamera();

    std::shared_ptr<VoidEvent> _slicing;
    std::shared_ptr<VoidEvent> _assembly;
    float _sliceCooldown = 0.5f;
    Ref<SceneObject> _slicesTarget;
    float _jumpForce = 1;
    float _torqueForce = 1;
    Ref<Camera> _mainCamera;
    std::vector<Ref<PhysicsBody>> _slices;
    std::vector<Ref<SceneObject>> _targets;
    int _currentSliceIndex = 0;
    bool _isOnCooldown = false;
    Ref<SceneObject> _tmp;
    // Reused by start-up.
    std::vector<PhysicsBody*> _bodies;
};

// A slice of a carrot: while its body is dynamic it is pulled towards its target and turned
// towards the target's rotation, every physics step.
class FlyingCarrotSlice : public Component {
    MF_TYPE(FlyingCarrotSlice)
public:
    void OnStart() override;
    void OnFixedStep() override;

private:
    Ref<SceneObject> _target;
    float _directionForce = 1;
    float _torqueForce = 1;
    Curve _distanceToForce;
    Ref<PhysicsBody> _rigidbody;
};

}  // namespace mf
