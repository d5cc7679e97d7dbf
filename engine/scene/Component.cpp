/*
 * Connects a component to its scene object and, through that object, to the scene that runs its
 * routines, delayed calls and destruction. Nothing is scheduled here: each request is checked
 * against the object's state or the type's described methods and then handed on. The accessors
 * follow the object pointer directly, so they need an attached component.
 */
#include "engine/scene/Component.h"

#include "engine/core/Log.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

namespace mf {

Transform& Component::GetTransform() const { return _object->GetTransform(); }
Scene& Component::GetScene() const { return _object->GetScene(); }
const Time& Component::GetTime() const { return _object->GetScene().GetTime(); }

bool Component::IsActiveAndEnabled() const { return _enabled && _object && _object->ActiveInHierarchy(); }

void Component::SetEnabled(bool enabled) {
    if (_enabled == enabled) return;
    _enabled = enabled;
    // On an inactive object only the flag changes, and no activation or deactivation is passed on.
    if (!_object || !_object->ActiveInHierarchy()) return;
    if (enabled)
        _object->ActivateComponent(*this);
    else
        _object->DeactivateComponent(*this);
}

void Component::Destroy() {
    if (_object && _object->GetScenePtr()) _object->GetScene().MarkForDestruction(*this);
}

RoutineId Component::StartRoutine(Routine routine) {
    if (!_object || !_object->ActiveInHierarchy()) {
        Log().warn("Routine not started: '{}' on '{}' is inactive", Type().Name, _object ? _object->Name() : "?");
        // 0 tells the caller that no routine was started.
        return 0;
    }
    return GetScene().StartRoutine(*this, std::move(routine));
}

void Component::StopRoutine(RoutineId id) {
    if (_object && _object->GetScenePtr()) GetScene().StopRoutine(id);
}

void Component::StopAllRoutines() {
    if (_object && _object->GetScenePtr()) GetScene().StopRoutinesOf(*this);
}

void Component::CallDelayed(std::string_view method, float seconds) {
    const MethodInfo* m = Type().FindMethod(method);
    // A delayed call carries no argument, so a method that takes one is refused like an unknown
    // name.
    if (!m || m->Parameter != Argument::Kind::None) {
        Log().error("CallDelayed: '{}' has no described method '{}' without arguments", Type().Name, method);
        return;
    }
    GetScene().CallDelayed(*this, *m, seconds);
}

void Component::CancelDelayedCalls(std::string_view method) {
    // An unknown name must stop here, since a null method is what the overload without a name
    // passes on.
    if (const MethodInfo* m = Type().FindMethod(method)) GetScene().CancelDelayedCalls(*this, m);
}

void Component::CancelDelayedCalls() { GetScene().CancelDelayedCalls(*this, nullptr); }

}  // namespace mf
