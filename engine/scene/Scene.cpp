/*
 * Keeps a tree of shared objects alive and runs their copying, lookup, timed routines, delayed
 * calls and teardown. New trees, whether made empty or cloned, pass through one attach step that
 * sets the scene, links the parent, places the root and only then activates it. Routines and
 * delayed calls sit in vectors that running code may extend, so loops go by index, finished
 * entries are merely flagged, and one pass erases them at its end. Destruction is usually two
 * steps: marking queues a weak handle, and a later pass calls the hooks and drops ownership.
 */
#include "engine/scene/Scene.h"

#include <algorithm>
#include <unordered_map>

#include "engine/core/Log.h"

namespace mf {

namespace {

// The scene constructed last; it falls back to null, not to an earlier scene, when that one is
// destroyed.
Scene* g_activeScene = nullptr;

// Links originals to their copies during one clone. A null answer means the thing lies outside the
// copied hierarchy, and the field's remap then leaves the reference on the original.
class CloneMap : public RefMap {
public:
    std::unordered_map<const SceneObject*, SceneObject*> Objects;
    std::unordered_map<const Component*, Component*> Components;

    SceneObject* MapObject(SceneObject* original) const override {
        auto it = Objects.find(original);
        return it == Objects.end() ? nullptr : it->second;
    }
    Component* MapComponent(Component* original) const override {
        auto it = Components.find(original);
        return it == Components.end() ? nullptr : it->second;
    }
};

}  // namespace

Scene::Scene() {
    static uint64_t nextId = 1;
    _id = nextId++;
    g_activeScene = this;
    // Room for what play adds and drops all the time, so steady frames allocate nothing.
    _routines.reserve(64);
    _destroyScratch.reserve(256);
    _delayed.reserve(32);
    _doomedObjects.reserve(64);
    _doomedComponents.reserve(16);
    PrewarmRoutineFrames();
}

// The loop ends because DestroyNow takes the object out of _roots. Hooks may add or remove roots
// meanwhile, so the last root is looked up afresh each time.
Scene::~Scene() {
    // Tear down with the usual hooks while the systems still exist.
    while (!_roots.empty()) DestroyNow(*_roots.back());
    // Stopping a routine that is not running already destroys its coroutine and empties the
    // handle, so this frees just what is left.
    for (RoutineEntry& r : _routines)
        if (r.Coroutine) r.Coroutine.destroy();
    _routines.clear();
    if (g_activeScene == this) g_activeScene = nullptr;
}

Scene* Scene::Active() { return g_activeScene; }

// ---- objects ----------------------------------------------------------------------------------

SceneObject* Scene::CreateObject(std::string name, SceneObject* parent) {
    auto o = std::make_shared<SceneObject>(nullptr, std::move(name));
    return Adopt(std::move(o), parent);
}

void Scene::SetSceneRecursive(SceneObject& o) {
    o._scene = this;
    for (auto& child : o._children) SetSceneRecursive(*child);
}

SceneObject* Scene::Adopt(std::shared_ptr<SceneObject> root, SceneObject* parent) {
    return AttachTree(std::move(root), parent, nullptr, nullptr);
}

// The position and rotation pointers go together: both set or both null, since a set position also
// dereferences the rotation.
SceneObject* Scene::AttachTree(std::shared_ptr<SceneObject> root, SceneObject* parent, const Vec3* position,
                               const Quat* rotation) {
    // Taken before the shared pointer is moved into its owner's list; the tree keeps the object
    // alive from then on.
    SceneObject* raw = root.get();
    SetSceneRecursive(*raw);
    raw->_parent = parent;
    if (parent)
        parent->_children.push_back(std::move(root));
    else
        _roots.push_back(std::move(root));
    raw->_transform.MarkDirty();
    // Place before activation, so creation hooks see the final placement.
    if (position) raw->_transform.SetPositionAndRotation(*position, *rotation);
    // A root has no parent to switch it off, so it counts as having an active one.
    raw->RefreshActive(parent ? parent->ActiveInHierarchy() : true);
    return raw;
}

// Builds the bare copy: names, layers, active flags, local transforms and default-made components.
// Field values wait in `pairs`, because a reference may lead to an object further down that has no
// copy yet.
static std::shared_ptr<SceneObject> CloneTree(const SceneObject& src, CloneMap& map,
                                              std::vector<std::pair<const Component*, Component*>>& pairs) {
    auto dst = std::make_shared<SceneObject>(nullptr, src.Name());
    map.Objects[&src] = dst.get();
    dst->SetLayer(src.Layer());
    dst->SetActive(src.ActiveSelf());
    const Transform& st = src.GetTransform();
    dst->GetTransform().SetLocalPositionAndRotation(st.LocalPosition(), st.LocalRotation());
    dst->GetTransform().SetLocalScale(st.LocalScale());
    for (int i = 0; i < src.ComponentCount(); ++i) {
        const Component* sc = src.ComponentAt(i);
        const TypeInfo& type = sc->Type();
        // Types that are abstract or lack a default constructor have no factory. Their components
        // are left out, and references to them keep pointing at the original.
        if (!type.CreateComponent) continue;
        std::shared_ptr<Component> dc = type.CreateComponent();
        dc->SetEnabled(sc->Enabled());
        map.Components[sc] = dc.get();
        pairs.emplace_back(sc, dc.get());
        dst->AttachComponent(std::move(dc));
    }
    for (int i = 0; i < src.ChildCount(); ++i) {
        dst->AddChildDetached(CloneTree(*src.Child(i), map, pairs));
    }
    return dst;
}

SceneObject* Scene::Instantiate(const SceneObject& original, Vec3 position, Quat rotation, SceneObject* parent) {
    return InstantiateImpl(original, parent, &position, &rotation);
}

SceneObject* Scene::Instantiate(const SceneObject& original, SceneObject* parent) {
    return InstantiateImpl(original, parent, nullptr, nullptr);
}

// Works in two passes: the first fills the map with the whole tree, the second copies fields and
// re-points references. A reference from the root to its child thus ends at the copied child,
// while one to an outside object stays as it was.
std::shared_ptr<SceneObject> CloneHierarchy(const SceneObject& original) {
    CloneMap map;
    std::vector<std::pair<const Component*, Component*>> pairs;
    std::shared_ptr<SceneObject> copy = CloneTree(original, map, pairs);
    // The void pointers must come from Component*, as the field accessors cast back to exactly
    // that type before reaching the derived class.
    for (auto& [src, dst] : pairs) CopyFields(src->Type(), static_cast<void*>(dst), static_cast<const void*>(src), map);
    return copy;
}

SceneObject* Scene::InstantiateImpl(const SceneObject& original, SceneObject* parent, const Vec3* position,
                                    const Quat* rotation) {
    ++_structureChanges;
    ++_instantiatedCount;
    return AttachTree(CloneHierarchy(original), parent, position, rotation);
}

// Splits at the first slash: "House/Door/Handle" looks for a root "House" and hands "Door/Handle"
// to its own Find. Roots may share a name, so a failed search goes on to the next match.
SceneObject* Scene::Find(std::string_view path) const {
    size_t slash = path.find('/');
    std::string_view head = path.substr(0, slash);
    for (const auto& r : _roots) {
        if (r->Name() != head) continue;
        if (slash == std::string_view::npos) return r.get();
        if (SceneObject* found = r->Find(path.substr(slash + 1))) return found;
    }
    return nullptr;
}

// Depth first, the object before its children. An inactive object hides its whole subtree.
static Component* FindActiveByType(const SceneObject& o, const TypeInfo& type) {
    if (!o.ActiveInHierarchy()) return nullptr;
    if (Component* c = o.FindComponent(type)) return c;
    for (int i = 0; i < o.ChildCount(); ++i)
        if (Component* c = FindActiveByType(*o.Child(i), type)) return c;
    return nullptr;
}

Component* Scene::FindFirstActive(const TypeInfo& type) const {
    for (const auto& r : _roots)
        if (Component* c = FindActiveByType(*r, type)) return c;
    return nullptr;
}

void Scene::UnloadObjects() {
    // Destroy hooks may remove further roots, hence the second bounds check. With five roots, if
    // destroying index 4 also removes another, three are left and index 3 is skipped.
    for (size_t i = _roots.size(); i-- > 0;)
        if (i < _roots.size() && !_roots[i]->KeptAcrossLoads()) DestroyNow(*_roots[i]);
}

// ---- hook lists -------------------------------------------------------------------------------

void Scene::ComponentEnabled(Component& c) { _frame.Enabled(c); }

void Scene::ComponentDisabled(Component& c) { _frame.Disabled(c); }

// Stops routines owned by components directly on this object; those on its children are not
// matched here.
void Scene::ObjectDeactivated(SceneObject& o) {
    for (RoutineEntry& r : _routines)
        if (!r.Stopped && r.Owner && &r.Owner->GetObject() == &o) StopRoutine(r.Id);
}

// ---- listener ---------------------------------------------------------------------------------

void Scene::SetListenerObject(SceneObject* object) { _listenerObject = object; }

// Once the listener object is gone, the last pose stays in use.
void Scene::RefreshListener() {
    if (SceneObject* o = _listenerObject.Get())
        _listener = {o->GetTransform().Position(), o->GetTransform().Rotation()};
}

// ---- routines and delayed calls ----------------------------------------------------------------

RoutineId Scene::StartRoutine(Component& owner, Routine routine) {
    RoutineEntry entry;
    entry.Id = _nextRoutineId++;
    entry.Coroutine = routine.Release();
    entry.Owner = &owner;
    // An empty routine gives id 0 and leaves no entry.
    if (!entry.Coroutine) return 0;
    _routines.push_back(entry);
    StepRoutine(_routines.size() - 1);
    // Read from the local entry, since the first step may have started other routines and moved
    // the vector. The id is returned even if the routine has already finished.
    return entry.Id;
}

// Resumes the routine up to its next wait. The index stays valid meanwhile because new routines
// are appended and stopped ones keep their slot.
void Scene::StepRoutine(size_t index) {
    _routines[index].Running = true;
    _routines[index].LastStepFrame = _time.FrameCount;
    Routine::Handle h = _routines[index].Coroutine;
    try {
        h.resume();
    } catch (...) {
        // Cleared first, or StopRoutine would take the routine for a running one and leave its
        // coroutine undestroyed.
        _routines[index].Running = false;
        StopRoutine(_routines[index].Id);
        throw;
    }
    // The vector may have grown while the routine ran: index again.
    RoutineEntry& r = _routines[index];
    r.Running = false;
    if (r.Stopped || h.done()) {
        r.Stopped = true;
        if (r.Coroutine) {
            r.Coroutine.destroy();
            r.Coroutine = {};
        }
        return;
    }
    const auto& promise = h.promise();
    // WaitSeconds(0.5) at game time 10 wakes at 10.5. A frame wait stores 0, which is always due,
    // so LastStepFrame alone holds it back until the next frame.
    r.WakeTime = promise.PendingWait == Routine::promise_type::Wait::Seconds ? _time.GameTime + promise.Seconds : 0.0;
}

// Destroying a coroutine while it executes is undefined behaviour, so a running one is just
// flagged here and StepRoutine destroys it after resume returns. An unknown or stopped id does
// nothing.
void Scene::StopRoutine(RoutineId id) {
    for (RoutineEntry& r : _routines) {
        if (r.Id != id || r.Stopped) continue;
        r.Stopped = true;
        // A routine that stops itself is destroyed once it has suspended.
        if (!r.Running && r.Coroutine) {
            r.Coroutine.destroy();
            r.Coroutine = {};
        }
        return;
    }
}

void Scene::StopRoutinesOf(const Component& owner) {
    for (RoutineEntry& r : _routines)
        if (!r.Stopped && r.Owner == &owner) StopRoutine(r.Id);
}

// Counts waiting routines too: whatever has not been stopped or finished.
int Scene::RunningRoutineCount() const {
    int n = 0;
    for (const RoutineEntry& r : _routines) n += r.Stopped ? 0 : 1;
    return n;
}

void Scene::StepDueRoutines() {
    // Routines started during this loop have had their first step already, so the old size is the
    // limit.
    size_t n = _routines.size();
    for (size_t i = 0; i < n; ++i) {
        const RoutineEntry& r = _routines[i];
        if (r.Stopped || r.Running || r.LastStepFrame == _time.FrameCount) continue;
        if (_time.GameTime + 1e-9 < r.WakeTime) continue;
        StepRoutine(i);
    }
    // Erasing waits until the loop is over, as StepRoutine relies on fixed indices.
    std::erase_if(_routines, [](const RoutineEntry& r) { return r.Stopped && !r.Running && !r.Coroutine; });

    size_t calls = _delayed.size();
    for (size_t i = 0; i < calls; ++i) {
        if (!_delayed[i].Method || _time.GameTime + 1e-9 < _delayed[i].FireTime) continue;
        // Target and method are copied out first, because the call may schedule another one and
        // move the vector. Clearing Method marks the entry as spent; a newly added call waits for
        // the next pass.
        Component* target = _delayed[i].Target.Get();
        const MethodInfo* method = _delayed[i].Method;
        _delayed[i].Method = nullptr;
        if (target) method->Call(static_cast<void*>(target), Argument{});
    }
    std::erase_if(_delayed, [](const DelayedCall& d) { return d.Method == nullptr; });
}

void Scene::CallDelayed(Component& owner, const MethodInfo& method, float seconds) {
    // Negative delays count as zero. The raw owner pointer serves for comparing in
    // CancelDelayedCalls, the weak one for the call itself.
    _delayed.push_back({Ref<Component>(&owner), &owner, &method, _time.GameTime + std::max(0.0f, seconds)});
}

void Scene::CancelDelayedCalls(const Component& owner, const MethodInfo* method) {
    for (DelayedCall& d : _delayed)
        if (d.Owner == &owner && (!method || d.Method == method)) d.Method = nullptr;
}

// ---- destruction ------------------------------------------------------------------------------

void Scene::MarkForDestruction(SceneObject& o) {
    // The flag keeps an object from being queued twice.
    if (o._destroyed) return;
    o._destroyed = true;
    _doomedObjects.emplace_back(&o);
}

void Scene::MarkForDestruction(Component& c) {
    if (c._destroyed) return;
    c._destroyed = true;
    _doomedComponents.emplace_back(&c);
}

void Scene::DestroyMarked() {
    // Destruction hooks may destroy more; keep going until nothing is left.
    while (!_doomedObjects.empty() || !_doomedComponents.empty()) {
        // Goes by index because hooks may append to the list during the loop. Handles of things
        // already destroyed along with something else read as empty and are passed over.
        for (size_t i = 0; i < _doomedComponents.size(); ++i)
            if (Component* c = _doomedComponents[i].Get()) DestroyComponentNow(*c);
        _doomedComponents.clear();
        for (size_t i = 0; i < _doomedObjects.size(); ++i)
            if (SceneObject* o = _doomedObjects[i].Get()) DestroyNow(*o);
        _doomedObjects.clear();
    }
}

static void CollectComponents(SceneObject& o, std::vector<Component*>& out) {
    for (int i = 0; i < o.ComponentCount(); ++i) out.push_back(o.ComponentAt(i));
    for (int i = 0; i < o.ChildCount(); ++i) CollectComponents(*o.Child(i), out);
}

void Scene::DestroyNow(SceneObject& o) {
    ++_structureChanges;
    // Holds the object until the end of the function, whatever the hooks release.
    std::shared_ptr<SceneObject> keep = o.shared_from_this();
    o._destroyed = true;
    o.RefreshActive(false);
    // The outermost destruction reuses one list; one started from a destruction hook gets its own.
    std::vector<Component*> nested;
    // A nested call must not clear the list that the outer one is still walking.
    std::vector<Component*>& all = _destroying ? nested : _destroyScratch;
    const bool outermost = !_destroying;
    _destroying = true;
    all.clear();
    CollectComponents(o, all);
    // Flags, routines, delayed calls and frame lists are settled for the whole subtree before the
    // first OnDestroy, so a hook finds its neighbours already marked.
    for (Component* c : all) {
        c->_destroyed = true;
        StopRoutinesOf(*c);
        CancelDelayedCalls(*c, nullptr);
        _frame.Forget(*c);
    }
    for (Component* c : all)
        if (c->_created) c->OnDestroy();
    all.clear();
    if (outermost) _destroying = false;
    std::shared_ptr<SceneObject> detached;
    o.DetachFromParent(detached);
}

void Scene::DestroyComponentNow(Component& c) {
    // Keeps the component alive through its hook and past its removal from the object's list,
    // where its address is still compared.
    std::shared_ptr<Component> keep = c.shared_from_this();
    SceneObject& o = c.GetObject();
    o.DeactivateComponent(c);
    StopRoutinesOf(c);
    CancelDelayedCalls(c, nullptr);
    _frame.Forget(c);
    if (c._created) c.OnDestroy();
    std::erase_if(o._components, [&c](const std::shared_ptr<Component>& p) { return p.get() == &c; });
}

void Scene::CallQuit(SceneObject& o) {
    for (int i = 0; i < o.ComponentCount(); ++i)
        if (o.ComponentAt(i)->_created) o.ComponentAt(i)->OnQuit();
    for (int i = 0; i < o.ChildCount(); ++i) CallQuit(*o.Child(i));
}

// Runs once: the flag is set before the hooks, so a hook that calls Quit again returns at once.
// Objects are not destroyed here.
void Scene::Quit() {
    if (_quitting) return;
    _quitting = true;
    for (size_t i = 0; i < _roots.size(); ++i) CallQuit(*_roots[i]);
}

}  // namespace mf
