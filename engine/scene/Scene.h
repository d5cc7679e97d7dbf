// The scene: its objects, templates' copies, timed routines, delayed calls, the listener and the
// screen. Its frame runs through Frame() (SceneFrame.h: the phases in order), and the systems
// (physics, rendering, ...) that plug into the frame are found through Systems() (SceneSystems.h).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Time.h"
#include "engine/scene/Component.h"
#include "engine/scene/ListenerPose.h"
#include "engine/scene/Routine.h"
#include "engine/scene/SceneFrame.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/SceneSystems.h"

namespace mf {

// A detached copy of `original` (outside any scene): components get copies of their described
// fields, and references that lead inside the copied hierarchy are re-pointed to the copies.
std::shared_ptr<SceneObject> CloneHierarchy(const SceneObject& original);

// The size of the game's screen in pixels: the window's drawable size, which the frame loop driver
// hands to the scene every frame, or the size asked for when running headless.
struct ScreenSize {
    int Width = 1280;
    int Height = 720;
};

class Scene {
public:
    Scene();
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // The scene the game is playing; set by the constructor, cleared by the destructor.
    static Scene* Active();
    // Unique for every scene made in this process: tells one run from the next.
    uint64_t Id() const { return _id; }
    // Copies made from templates, objects switched on or off, and objects destroyed, so far: a count
    // that changes in the frames where the scene's make-up changes (a star released at a cut joins
    // the physics world); run reports leave those frames out of their steady-play figures.
    uint64_t StructureChanges() const { return _structureChanges; }

    Time& GetTime() { return _time; }
    const Time& GetTime() const { return _time; }
    const ScreenSize& Screen() const { return _screen; }
    void SetScreen(ScreenSize size) { _screen = size; }

    // Where the game is heard from: the pose of the listener object (the main camera names its own),
    // taken after the late updates of every frame, and whenever a sound starts (RefreshListener).
    // With no listener object it stays where it was.
    void SetListenerObject(SceneObject* object);
    SceneObject* ListenerObject() const { return _listenerObject.Get(); }
    const ListenerPose& Listener() const { return _listener; }
    void RefreshListener();

    // Objects.
    SceneObject* CreateObject(std::string name, SceneObject* parent = nullptr);
    // Makes a fresh copy of `original` (a template's prototype or a live object) with the given world
    // placement. Components get copies of their described fields; references that lead inside the
    // copied hierarchy are re-pointed to the copies, everything else (assets, outside objects) is shared.
    SceneObject* Instantiate(const SceneObject& original, Vec3 position, Quat rotation, SceneObject* parent = nullptr);
    SceneObject* Instantiate(const SceneObject& original, SceneObject* parent = nullptr);
    // Copies made by Instantiate so far (run reports tell the frames that made one).
    uint64_t InstantiatedCount() const { return _instantiatedCount; }
    // Takes a hierarchy built outside any scene (the loader's) and makes it part of this one.
    SceneObject* Adopt(std::shared_ptr<SceneObject> root, SceneObject* parent = nullptr);
    int RootCount() const { return static_cast<int>(_roots.size()); }
    SceneObject* Root(int index) const { return _roots[index].get(); }
    // The first root-level object path match ("Level/Fields/Sector").
    SceneObject* Find(std::string_view path) const;
    // Destroys every object that is not kept across loads (at once, with their hooks).
    void UnloadObjects();

    template <class T>
    T* FindFirstActive() const {
        for (const auto& r : _roots)
            if (T* t = FindActiveIn<T>(*r)) return t;
        return nullptr;
    }
    Component* FindFirstActive(const TypeInfo& type) const;

    // The frame, phase by phase (SceneFrame.h).
    SceneFrame& Frame() { return _frame; }
    // Quit hooks of every component, in hierarchy order.
    void Quit();
    // Asks the frame loop driver to stop after this frame.
    void RequestQuit() { _quitRequested = true; }
    bool QuitRequested() const { return _quitRequested; }

    // The systems that plug into the frame loop (SceneSystems.h).
    SceneSystems& Systems() { return _systems; }
    const SceneSystems& Systems() const { return _systems; }

    // Routines and delayed calls (components call these through their own helpers).
    RoutineId StartRoutine(Component& owner, Routine routine);
    void StopRoutine(RoutineId id);
    void StopRoutinesOf(const Component& owner);
    int RunningRoutineCount() const;
    void CallDelayed(Component& owner, const MethodInfo& method, float seconds);
    void CancelDelayedCalls(const Component& owner, const MethodInfo* method);

private:
    friend class SceneObject;
    friend class Component;
    friend class SceneFrame;

    struct RoutineEntry {
        RoutineId Id = 0;
        Routine::Handle Coroutine;
        Component* Owner = nullptr;
        long long LastStepFrame = -1;
        double WakeTime = 0;
        bool Running = false;
        bool Stopped = false;
    };
    struct DelayedCall {
        Ref<Component> Target;
        const Component* Owner = nullptr;
        const MethodInfo* Method = nullptr;
        double FireTime = 0;
    };

    template <class T>
    static T* FindActiveIn(const SceneObject& o) {
        if (!o.ActiveInHierarchy()) return nullptr;
        for (int i = 0; i < o.ComponentCount(); ++i)
            if (auto* t = dynamic_cast<T*>(o.ComponentAt(i)); t && t->Enabled()) return t;
        for (int i = 0; i < o.ChildCount(); ++i)
            if (T* t = FindActiveIn<T>(*o.Child(i))) return t;
        return nullptr;
    }

    // Bookkeeping called by objects and components.
    void NoteStructureChange() { ++_structureChanges; }
    void ComponentEnabled(Component& c);
    void ComponentDisabled(Component& c);
    void ObjectDeactivated(SceneObject& o);
    void MarkForDestruction(SceneObject& o);
    void MarkForDestruction(Component& c);

    // Frame phases that work on the scene's own lists (SceneFrame runs them).
    void StepDueRoutines();
    void DestroyMarked();

    SceneObject* InstantiateImpl(const SceneObject& original, SceneObject* parent, const Vec3* position,
                                 const Quat* rotation);
    SceneObject* AttachTree(std::shared_ptr<SceneObject> root, SceneObject* parent, const Vec3* position,
                            const Quat* rotation);
    void SetSceneRecursive(SceneObject& o);
    void StepRoutine(size_t index);
    void FinishRoutine(size_t index);
    void DestroyNow(SceneObject& o);
    void DestroyComponentNow(Component& c);
    void CallQuit(SceneObject& o);

    uint64_t _id;
    uint64_t _structureChanges = 0;
    Time _time;
    ScreenSize _screen;
    Ref<SceneObject> _listenerObject;
    ListenerPose _listener;
    std::vector<std::shared_ptr<SceneObject>> _roots;
    SceneFrame _frame{*this};
    std::vector<RoutineEntry> _routines;
    RoutineId _nextRoutineId = 1;
    std::vector<DelayedCall> _delayed;
    std::vector<Ref<SceneObject>> _doomedObjects;
    std::vector<Ref<Component>> _doomedComponents;
    SceneSystems _systems{*this};
    bool _quitting = false;
    bool _quitRequested = false;
    uint64_t _instantiatedCount = 0;
    std::vector<Component*> _destroyScratch;
    bool _destroying = false;
};

}  // namespace mf
