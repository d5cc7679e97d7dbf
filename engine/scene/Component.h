// Components are the game's behaviour: each is attached to one scene object and the engine calls its
// hooks. The rules the game relies on:
// - OnCreate: once, when the object is first active in the hierarchy, enabled or not.
// - OnEnable / OnDisable: each time the component becomes / stops being enabled on an active object
//   (including deactivation of an ancestor and destruction). The first OnEnable follows OnCreate.
// - OnStart: once, in the next start phase, before the first OnUpdate, only while enabled. Types start
//   stage by stage (see TypeBuilder::Stage).
// - OnFixedStep every physics step, OnUpdate every frame, OnAfterUpdate after every update and routine;
//   within each, stage by stage and in scene order within a stage.
// - Trigger hooks receive the other collider; OnIK runs inside the animation IK pass; OnPostProcess is
//   a camera's image pass.
// - OnDestroy when the object or component is destroyed (at the end of the frame), OnQuit at quit.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/core/Time.h"
#include "engine/scene/Reflection.h"
#include "engine/scene/Routine.h"

namespace mf {

class SceneObject;
class Scene;
class Transform;
class Collider;
class RenderTexture;

class Component : public std::enable_shared_from_this<Component> {
public:
    virtual ~Component() = default;
    virtual const TypeInfo& Type() const = 0;

    SceneObject& GetObject() const { return *_object; }
    Transform& GetTransform() const;
    Scene& GetScene() const;
    const Time& GetTime() const;

    bool Enabled() const { return _enabled; }
    void SetEnabled(bool enabled);
    bool IsActiveAndEnabled() const;
    // Destroys this component at the end of the frame.
    void Destroy();

    // Runs the routine's first step now; later steps run once per frame after the updates. The
    // routine ends when this component's object is deactivated or destroyed.
    RoutineId StartRoutine(Routine routine);
    void StopRoutine(RoutineId id);
    void StopAllRoutines();

    // Calls a described method of this component (with no argument) after `Seconds` of game time.
    void CallDelayed(std::string_view method, float seconds);
    void CancelDelayedCalls(std::string_view method);
    void CancelDelayedCalls();

    std::weak_ptr<const void> WeakSelf() const { return weak_from_this(); }

    // Hooks; see the rules above.
    virtual void OnCreate() {}
    virtual void OnEnable() {}
    virtual void OnStart() {}
    virtual void OnFixedStep() {}
    virtual void OnUpdate() {}
    virtual void OnAfterUpdate() {}
    virtual void OnTriggerEnter(Collider& /*other*/) {}
    virtual void OnTriggerStay(Collider& /*other*/) {}
    virtual void OnTriggerLeave(Collider& /*other*/) {}
    virtual void OnIK(int /*layer*/) {}
    virtual void OnPostProcess(RenderTexture& /*source*/, RenderTexture& /*destination*/) {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnQuit() {}

    // What this component cannot work without that its scene data does not give it ("no PhysicsBody on
    // the object or below it"), or empty. Asked when a scene or template file loads, so a broken file
    // fails to load with the object's path instead of the game failing later.
    virtual std::string MissingSceneData() const { return {}; }

    static void Describe(TypeBuilder<Component>&) {}

private:
    friend class Scene;
    friend class SceneFrame;
    friend class SceneObject;

    SceneObject* _object = nullptr;
    bool _enabled = true;
    bool _created = false;      // OnCreate has run
    bool _started = false;      // OnStart has run
    bool _enabledHook = false;  // OnEnable has run without a matching OnDisable
    bool _pendingStart = false;
    bool _destroyed = false;       // marked for destruction
    int _slots[3] = {-1, -1, -1};  // positions in the scene's update, late-update and fixed-step lists
};

template <class T>
uint32_t ComponentHooksOf() {
    uint32_t hooks = 0;
    if constexpr (!std::is_same_v<decltype(&T::OnUpdate), void (Component::*)()>) hooks |= HOOK_UPDATE;
    if constexpr (!std::is_same_v<decltype(&T::OnAfterUpdate), void (Component::*)()>) hooks |= HOOK_AFTER_UPDATE;
    if constexpr (!std::is_same_v<decltype(&T::OnFixedStep), void (Component::*)()>) hooks |= HOOK_FIXED_STEP;
    if constexpr (!std::is_same_v<decltype(&T::OnTriggerEnter), void (Component::*)(Collider&)> ||
                  !std::is_same_v<decltype(&T::OnTriggerStay), void (Component::*)(Collider&)> ||
                  !std::is_same_v<decltype(&T::OnTriggerLeave), void (Component::*)(Collider&)>)
        hooks |= HOOK_TRIGGER;
    if constexpr (!std::is_same_v<decltype(&T::OnTriggerStay), void (Component::*)(Collider&)>)
        hooks |= HOOK_TRIGGER_STAY;
    if constexpr (!std::is_same_v<decltype(&T::OnIK), void (Component::*)(int)>) hooks |= HOOK_IK;
    if constexpr (!std::is_same_v<decltype(&T::OnPostProcess), void (Component::*)(RenderTexture&, RenderTexture&)>)
        hooks |= HOOK_POST_PROCESS;
    return hooks;
}

}  // namespace mf
