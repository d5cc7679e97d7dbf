// Small helpers shared by the physics tests: a scene with a physics world, object makers, and a
// component that writes down the trigger callbacks it receives.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/CharacterMover.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/SphereCollider.h"
#include "engine/scene/Scene.h"
#include "tests/support/ExpectNear.h"

namespace mf::test {

using Log = std::vector<std::string>;

inline Log& TriggerLog() {
    static Log log;
    return log;
}

// Notes "<object>:<enter|stay|leave>:<other object>" for each callback; `react` runs after noting.
class TriggerRecorder : public Component {
    MF_TYPE(TriggerRecorder)
public:
    std::function<void(const char* event, Collider& other)> react;

    void OnTriggerEnter(Collider& other) override { Note("enter", other); }
    void OnTriggerStay(Collider& other) override { Note("stay", other); }
    void OnTriggerLeave(Collider& other) override { Note("leave", other); }

private:
    void Note(const char* event, Collider& other) {
        TriggerLog().push_back(GetObject().Name() + ":" + event + ":" + other.GetObject().Name());
        if (react) react(event, other);
    }
};

// A scene with a physics world and makers for what the tests put in it. Table cases each build a
// fresh one.
struct PhysicsScene {
    SceneObject* Make(const std::string& name, Vec3 position, int layer = 0, SceneObject* parent = nullptr) {
        SceneObject* o = scene.CreateObject(name, parent);
        o->SetLayer(layer);
        o->GetTransform().SetPosition(position);
        return o;
    }
    BoxCollider* Box(SceneObject* o, Vec3 size, bool trigger = false) {
        auto* b = o->AddComponent<BoxCollider>();
        b->SetSize(size);
        b->SetIsTrigger(trigger);
        return b;
    }
    // A box object on its own.
    BoxCollider* BoxAt(const std::string& name, Vec3 position, Vec3 size, bool trigger = false, int layer = 0) {
        return Box(Make(name, position, layer), size, trigger);
    }
    PhysicsBody* Body(SceneObject* o, float mass = 1, bool kinematic = false, bool gravity = true) {
        auto* rb = o->AddComponent<PhysicsBody>();
        rb->SetMass(mass);
        rb->SetIsKinematic(kinematic);
        rb->SetUseGravity(gravity);
        return rb;
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) scene.Frame().FixedStep();
    }
    Log Take() {
        Log out = TriggerLog();
        TriggerLog().clear();
        return out;
    }

    Scene scene;
    PhysicsWorld& world = scene.Systems().Add<PhysicsWorld>();
};

class PhysicsTest : public ::testing::Test, public PhysicsScene {
protected:
    void SetUp() override { TriggerLog().clear(); }
};

}  // namespace mf::test
