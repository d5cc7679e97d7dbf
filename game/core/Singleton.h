// The single-instance accessor for a component type T (the level manager). Instance finds the
// live T in the scene or creates one on a new object named "T (Singleton)" that survives scene loads.
// Once the instance is destroyed or the game quits, Instance warns and returns nullptr for the rest
// of the run. The state belongs to the run of the scene it was created in, so a fresh scene (a new
// run, a test) starts over.
#pragma once

#include <mutex>
#include <string>

#include "engine/core/Log.h"
#include "engine/scene/Scene.h"

namespace mf {

template <class T>
class Singleton : public Component {
public:
    static T* Instance() {
        RefreshRun();
        if (m_ShuttingDown) {
            Log().warn("[Singleton] Instance '{}' already destroyed. Returning null.", T::TYPE_NAME);
            return nullptr;
        }
        std::lock_guard<std::mutex> guard(m_Lock);
        Scene* scene = Scene::Active();
        if (!m_Instance && scene) m_Instance = scene->FindFirstActive<T>();
        if (!m_Instance && scene) {
            SceneObject* o = scene->CreateObject(std::string(T::TYPE_NAME) + " (Singleton)");
            m_Instance = o->AddComponent<T>();
            o->KeepAcrossLoads();
        }
        return m_Instance.Get();
    }

    // Types that override these must call them.
    void OnQuit() override { m_ShuttingDown = true; }
    void OnDestroy() override { m_ShuttingDown = true; }

private:
    static void RefreshRun() {
        uint64_t run = Scene::Active() ? Scene::Active()->Id() : 0;
        if (m_Run != run) {
            m_Run = run;
            m_ShuttingDown = false;
            m_Instance.Reset();
        }
    }

    static inline bool m_ShuttingDown = false;
    static inline std::mutex m_Lock;
    static inline Ref<T> m_Instance;
    static inline uint64_t m_Run = 0;
};

}  // namespace mf
