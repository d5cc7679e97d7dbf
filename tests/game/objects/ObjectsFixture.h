// Small helpers shared by the field-object tests: designer fields set by name, channel recorders, headings and
// a scene with physics on a fixed step.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/Scene.h"
#include "game/core/GameEvent.h"
#include "tests/support/FieldOf.h"

namespace mf::objects_test {

constexpr float DT = 0.02f;
constexpr int CUTTER_LAYER = 10;
constexpr int OBSTACLE_LAYER = 11;
constexpr int DEBRIS_LAYER = 12;

using test::FieldOf;

// Writes the name of its channel into a shared log every time the channel is raised.
struct Recorder : IGameEventListener<Void> {
    std::vector<std::string>& log;
    std::string name;
    Recorder(std::vector<std::string>& l, std::string n) : log(l), name(std::move(n)) {}
    void OnEventRaised(Void) override { log.push_back(name); }
};

// Heading of an object about the vertical, degrees in 0..360.
inline float Heading(const SceneObject& o) {
    Vec3 f = o.GetTransform().Forward();
    float a = std::atan2(f.x, f.z) * 180.0f / PI;
    return a < 0 ? a + 360 : a;
}

struct IntRecorder : IGameEventListener<int> {
    std::vector<int> values;
    void OnEventRaised(int v) override { values.push_back(v); }
};

// Physics layers as the game sets them up: obstacle triggers see only the cutting layer, debris
// never meets the cutter, the obstacle triggers or other debris.
inline void SetUpLayers(Scene& scene) {
    scene.GetTime().FixedFrameTime = DT;
    PhysicsWorld& world = scene.Systems().Get<PhysicsWorld>();
    for (int other = 0; other < 32; ++other)
        if (other != CUTTER_LAYER) world.SetLayerCollision(OBSTACLE_LAYER, other, false);
    world.SetLayerCollision(CUTTER_LAYER, DEBRIS_LAYER, false);
    world.SetLayerCollision(DEBRIS_LAYER, DEBRIS_LAYER, false);
}

// A solid box on the cutting layer, as the character's cutter would come in.
inline SceneObject* AddCutter(Scene& scene, Vec3 at, const char* name = "Cutter") {
    SceneObject* cutter = scene.CreateObject(name);
    cutter->SetLayer(CUTTER_LAYER);
    cutter->GetTransform().SetPosition(at);
    cutter->AddComponent<BoxCollider>()->SetSize({0.5f, 0.5f, 0.5f});
    return cutter;
}

inline void RunFor(Scene& scene, float seconds) {
    for (int i = 0; i < static_cast<int>(seconds / DT + 0.5f); ++i) scene.Frame().Run(DT);
}

// The root objects whose name is `name`.
inline std::vector<SceneObject*> RootsNamed(const Scene& scene, const std::string& name) {
    std::vector<SceneObject*> out;
    for (int i = 0; i < scene.RootCount(); ++i)
        if (scene.Root(i)->Name() == name && !scene.Root(i)->MarkedForDestruction()) out.push_back(scene.Root(i));
    return out;
}

}  // namespace mf::objects_test
