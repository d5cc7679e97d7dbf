/*
 * Keeps an object's place in the hierarchy, its effective active state and its components
 * consistent with each other. Activity flows downwards: an object is active only if it has a
 * scene, its own flag is set and its parent is active, and a change runs component hooks before
 * moving on to the children. Re-parenting moves the owning pointer from one sibling list to
 * another and then refreshes that state. Hooks run in the middle of these walks and may change the
 * object, so the flags are set before the hooks are called.
 */
#include "engine/scene/SceneObject.h"

#include <algorithm>

#include "engine/scene/Scene.h"

namespace mf {

SceneObject::SceneObject(Scene* scene, std::string name) : _scene(scene), _name(std::move(name)), _transform(*this) {}

SceneObject::~SceneObject() = default;

void SceneObject::SetLayer(int layer) { _layer = ClampInt(layer, 0, 31); }

void SceneObject::SetActive(bool active) {
    if (_activeSelf == active) return;
    _activeSelf = active;
    if (_scene) _scene->NoteStructureChange();
    // A root in a scene counts as having an active parent; a prototype has no scene and so stays
    // inactive.
    bool parentActive = _parent ? _parent->_activeInHierarchy : _scene != nullptr;
    RefreshActive(parentActive);
}

void SceneObject::RefreshActive(bool parentActive) {
    bool now = parentActive && _activeSelf && _scene != nullptr;
    // Stopping here is enough, because the children depend on this object only through the
    // unchanged flag.
    if (now == _activeInHierarchy) return;
    _activeInHierarchy = now;
    if (now) {
        // Hooks may add components or children, or deactivate us again: re-check as we go.
        for (size_t i = 0; i < _components.size() && _activeInHierarchy; ++i) ActivateComponent(*_components[i]);
        for (size_t i = 0; i < _children.size() && _activeInHierarchy; ++i) _children[i]->RefreshActive(true);
    } else {
        for (size_t i = 0; i < _components.size() && !_activeInHierarchy; ++i) DeactivateComponent(*_components[i]);
        for (size_t i = 0; i < _children.size() && !_activeInHierarchy; ++i) _children[i]->RefreshActive(false);
        // The scene is told after the components and children have been taken down, and not at all
        // if a hook switched the object back on.
        if (!_activeInHierarchy) _scene->ObjectDeactivated(*this);
    }
}

void SceneObject::ActivateComponent(Component& c) {
    if (c._destroyed) return;
    if (!c._created) {
        // Set before the call, so a hook that toggles the object cannot run OnCreate twice. Later
        // activations skip this block and only enable.
        c._created = true;
        c.OnCreate();
        if (!_activeInHierarchy) return;
    }
    // The _enabledHook flag pairs the hooks: OnDisable runs only after a matching enable, and a
    // repeated activation does not call OnEnable again.
    if (c._enabled && !c._enabledHook) {
        c._enabledHook = true;
        _scene->ComponentEnabled(c);
        c.OnEnable();
    }
}

void SceneObject::DeactivateComponent(Component& c) {
    if (!c._enabledHook) return;
    c._enabledHook = false;
    _scene->ComponentDisabled(c);
    c.OnDisable();
}

// Hands the owning pointer to the caller through keep, so the object survives leaving its list. An
// empty keep means nothing was detached, and SetParent then stops.
void SceneObject::DetachFromParent(std::shared_ptr<SceneObject>& keep) {
    auto& siblings = _parent ? _parent->_children : (_scene ? _scene->_roots : _children);
    if (!_parent && !_scene) return;
    auto it = std::find_if(siblings.begin(), siblings.end(), [this](const auto& p) { return p.get() == this; });
    if (it == siblings.end()) return;
    keep = std::move(*it);
    siblings.erase(it);
    _parent = nullptr;
}

void SceneObject::SetParent(SceneObject* parent, bool keepWorld) {
    if (parent == _parent || parent == this || (parent && parent->IsDescendantOf(this))) return;
    // The world placement has to be read while the old parent still applies.
    Vec3 worldPos = _transform.Position();
    Quat worldRot = _transform.Rotation();
    Vec3 worldScale = _transform.WorldScale();
    std::shared_ptr<SceneObject> keep;
    DetachFromParent(keep);
    if (!keep) return;
    _parent = parent;
    if (parent)
        parent->_children.push_back(std::move(keep));
    else
        _scene->_roots.push_back(std::move(keep));
    _transform.MarkDirty();
    if (keepWorld) {
        _transform.SetPositionAndRotation(worldPos, worldRot);
        Vec3 parentScale = parent ? parent->GetTransform().WorldScale() : Vec3::One();
        // A parent scale near zero cannot be divided by, so the world value is used as it is.
        // Otherwise a world scale of 6 under a parent scale of 2 gives a local scale of 3.
        auto div = [](float a, float b) { return std::fabs(b) > 1e-12f ? a / b : a; };
        _transform.SetLocalScale(
            {div(worldScale.x, parentScale.x), div(worldScale.y, parentScale.y), div(worldScale.z, parentScale.z)});
    }
    // Done last, so hooks that fire because of the new parent already see the final placement.
    RefreshActive(parent ? parent->_activeInHierarchy : true);
}

int SceneObject::SiblingIndex() const {
    const auto& siblings = _parent ? _parent->_children : _scene->_roots;
    for (size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == this) return static_cast<int>(i);
    return -1;
}

void SceneObject::SetSiblingIndex(int index) {
    auto& siblings = _parent ? _parent->_children : _scene->_roots;
    int from = SiblingIndex();
    if (from < 0) return;
    // The index is the position in the finished list. Moving A to 2 in A, B, C first leaves B, C
    // and then inserts at the end, giving B, C, A.
    index = ClampInt(index, 0, static_cast<int>(siblings.size()) - 1);
    auto self = std::move(siblings[from]);
    siblings.erase(siblings.begin() + from);
    siblings.insert(siblings.begin() + index, std::move(self));
}

SceneObject* SceneObject::Find(std::string_view path) const {
    const SceneObject* at = this;
    // Each turn consumes one name: "Body/Saw" looks for Body among the children, then for Saw
    // among Body's. An empty path returns this object, a missing name ends the loop with null, and
    // the first of several equally named siblings wins.
    while (!path.empty() && at) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const SceneObject* next = nullptr;
        for (const auto& c : at->_children)
            if (c->_name == part) {
                next = c.get();
                break;
            }
        at = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<SceneObject*>(at);
}

bool SceneObject::IsDescendantOf(const SceneObject* ancestor) const {
    for (const SceneObject* p = _parent; p; p = p->_parent)
        if (p == ancestor) return true;
    return false;
}

void SceneObject::AddChildDetached(std::shared_ptr<SceneObject> child) {
    child->_parent = this;
    _children.push_back(std::move(child));
}

void SceneObject::Destroy() {
    if (_scene) _scene->MarkForDestruction(*this);
}

Component* SceneObject::AttachComponent(std::shared_ptr<Component> component) {
    Component* raw = component.get();
    raw->_object = this;
    _componentHooks |= raw->Type().Hooks;
    _components.push_back(std::move(component));
    // The component is already listed when its hooks run, so they can find it on the object; on an
    // active object OnCreate has run before this method returns.
    if (_activeInHierarchy) ActivateComponent(*raw);
    return raw;
}

Component* SceneObject::FindComponent(const TypeInfo& type) const {
    for (const auto& c : _components)
        if (c->Type().IsA(type)) return c.get();
    return nullptr;
}

}  // namespace mf
