// The parts of the engine that run inside a scene's frame loop (the physics world, the renderer,
// audio, the ad client, ...): at most one of each type a scene, found by type. A system may be added
// at any time, even from inside another system's phase (the loops over them go by index).
//
//     scene.Systems().Get<PhysicsWorld>()    the scene's world, made on first use
//     scene.Systems().Find<AdClient>()       the scene's ad client, or nullptr without one
#pragma once

#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace mf {

class Scene;

// A system's part in each frame (SceneFrame.h says where these fall).
class SceneSystem {
public:
    virtual ~SceneSystem() = default;
    virtual void BeginFrame() {}             // after time advances, before the start phase
    virtual void FixedStep(float /*dt*/) {}  // after the components' fixed-step hooks
    virtual void Animate() {}                // after routines, before late updates
    virtual void Render() {}                 // after late updates
    virtual void EndFrame() {}               // after destruction
};

class SceneSystems {
public:
    explicit SceneSystems(Scene& scene) : _scene(scene) {}

    template <class T, class... Args>
    T& Add(Args&&... args) {
        auto s = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *s;
        _systems.push_back(std::move(s));
        return ref;
    }
    template <class T>
    T* Find() const {
        for (const auto& s : _systems)
            if (auto* t = dynamic_cast<T*>(s.get())) return t;
        return nullptr;
    }
    // The scene's T, added on first use (built from the scene when T takes one).
    template <class T>
    T& Get() {
        if (T* t = Find<T>()) return *t;
        if constexpr (std::is_constructible_v<T, Scene&>)
            return Add<T>(_scene);
        else
            return Add<T>();
    }

    // The frame's calls into every system, in the order they were added.
    void BeginFrame();
    void FixedStep(float dt);
    void Animate();
    void Render();
    void EndFrame();

private:
    Scene& _scene;
    std::vector<std::unique_ptr<SceneSystem>> _systems;
};

}  // namespace mf
