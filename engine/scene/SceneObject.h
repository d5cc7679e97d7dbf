// A scene object: a name, a layer, an active flag, a placement, components and ordered children.
// Objects are owned by the scene (roots) or by their parent; others hold Ref<SceneObject>.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Transform.h"

namespace mf {

class Scene;

class SceneObject : public std::enable_shared_from_this<SceneObject> {
public:
    // Use Scene::CreateObject; a scene object without a scene is a template's prototype.
    SceneObject(Scene* scene, std::string name);
    ~SceneObject();
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;

    const std::string& Name() const { return _name; }
    void SetName(std::string name) { _name = std::move(name); }
    int Layer() const { return _layer; }
    void SetLayer(int layer);
    Transform& GetTransform() { return _transform; }
    const Transform& GetTransform() const { return _transform; }
    // The scene this object lives in; nullptr for a template's prototype.
    Scene* GetScenePtr() const { return _scene; }
    Scene& GetScene() const { return *_scene; }

    bool ActiveSelf() const { return _activeSelf; }
    bool ActiveInHierarchy() const { return _activeInHierarchy; }
    void SetActive(bool active);

    // Hierarchy.
    SceneObject* Parent() const { return _parent; }
    // Re-parents the object (nullptr makes it a root). With keepWorld the world placement is kept,
    // otherwise the local one.
    void SetParent(SceneObject* parent, bool keepWorld = true);
    int ChildCount() const { return static_cast<int>(_children.size()); }
    // Room for `count` children, so objects that gather children in play allocate nothing then.
    void ReserveChildren(int count) { _children.reserve(static_cast<size_t>(count)); }
    SceneObject* Child(int index) const { return _children[index].get(); }
    int SiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstChild() { SetSiblingIndex(0); }
    // The descendant reached by a '/'-separated path of names, e.g. "Body/Saw".
    SceneObject* Find(std::string_view path) const;
    bool IsDescendantOf(const SceneObject* ancestor) const;
    // Builds hierarchies outside any scene (the loader, template copies); Scene::Adopt brings them in.
    void AddChildDetached(std::shared_ptr<SceneObject> child);

    // Survives scene loads (only meaningful on a root).
    void KeepAcrossLoads() { _keepAcrossLoads = true; }
    bool KeptAcrossLoads() const { return _keepAcrossLoads; }

    // Destroys the object and its children at the end of the frame.
    void Destroy();
    bool MarkedForDestruction() const { return _destroyed; }

    // Components.
    template <class T>
    T* AddComponent() {
        auto c = std::make_shared<T>();
        T* raw = c.get();
        AttachComponent(std::move(c));
        return raw;
    }
    // Adds a component made elsewhere (the loader, template copies).
    Component* AttachComponent(std::shared_ptr<Component> component);
    int ComponentCount() const { return static_cast<int>(_components.size()); }
    // Every hook (Hook bits) that a component ever attached here has: a quick "nobody here listens".
    uint32_t ComponentHooks() const { return _componentHooks; }
    Component* ComponentAt(int index) const { return _components[index].get(); }
    Component* FindComponent(const TypeInfo& type) const;

    template <class T>
    T* FindComponent() const {
        for (const auto& c : _components)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    void GetComponents(std::vector<T*>& out) const {
        for (const auto& c : _components)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    }
    // Depth first, this object included. Inactive objects are skipped unless includeInactive.
    template <class T>
    T* FindComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !_activeInHierarchy) return nullptr;
        if (T* t = FindComponent<T>()) return t;
        for (const auto& child : _children)
            if (T* t = child->FindComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    void FindComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (!includeInactive && !_activeInHierarchy) return;
        GetComponents<T>(out);
        for (const auto& child : _children) child->FindComponentsInChildren<T>(out, includeInactive);
    }
    // This object first, then up the chain of parents.
    template <class T>
    T* GetComponentInParent() const {
        for (const SceneObject* o = this; o; o = o->_parent)
            if (T* t = o->FindComponent<T>()) return t;
        return nullptr;
    }

    std::weak_ptr<const void> WeakSelf() const { return weak_from_this(); }

private:
    friend class Scene;
    friend class Component;

    void RefreshActive(bool parentActive);
    void DetachFromParent(std::shared_ptr<SceneObject>& keep);
    void ActivateComponent(Component& c);
    void DeactivateComponent(Component& c);

    Scene* _scene;
    std::string _name;
    int _layer = 0;
    bool _activeSelf = true;
    bool _activeInHierarchy = false;
    uint32_t _componentHooks = 0;
    bool _keepAcrossLoads = false;
    bool _destroyed = false;
    Transform _transform;
    SceneObject* _parent = nullptr;
    std::vector<std::shared_ptr<SceneObject>> _children;
    std::vector<std::shared_ptr<Component>> _components;
};

}  // namespace mf
