// What physics costs the game each frame: the mower's ray casts over a field, and a physics step with
// trigger overlaps in progress (which must not allocate).
//
//     build/bench/mowfield_bench --benchmark_filter=Physics --benchmark_repetitions=9
//     --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/AllocationCounter.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/Scene.h"

// The executable links the engine's counting allocation hook, so a benchmark can show that a step
// makes no allocation.

namespace mf {
namespace {

constexpr int GRID = 128;
constexpr float SPACING = 0.3125f;
constexpr int CUTTING_LAYER = 10;
constexpr uint32_t CUTTING_MASK = 1u << CUTTING_LAYER;

// Counts what a trigger hears.
class StayCounter : public Component {
    MF_TYPE(StayCounter)
public:
    int stays = 0;
    void OnTriggerStay(Collider&) override { ++stays; }
};
MF_REFLECT(StayCounter) {}

// One 40 x 40 field as the game has it: the ground, about 60 fences, posts and crates on several
// layers (a few of them saws on the cutting layer), and 20 trigger volumes, each with something in it.
struct Field {
    Scene scene;
    PhysicsWorld& world = scene.Systems().Get<PhysicsWorld>();
    StayCounter* counter = nullptr;
    Box3 sawBounds;
    static constexpr float SAW_RADIUS = 1.5f;

    Field() {
        Box("ground", {20, -0.5f, 20}, {40, 1, 40}, 0);
        uint32_t seed = 12345;
        auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return (seed >> 8) / 16777216.0f;
        };
        const int layers[] = {0, 1, 2, 3, 5, 8, 12, 0, 1, CUTTING_LAYER};
        for (int i = 0; i < 60; ++i) {
            Vec3 at{1 + next() * 38, 0.5f + next() * 1.5f, 1 + next() * 38};
            // Scenery keeps clear of the trigger volumes below, so exactly 20 overlaps are in progress.
            while (NearTrigger(at)) at = {1 + next() * 38, at.y, 1 + next() * 38};
            int layer = layers[i % 10];
            SceneObject* o = scene.CreateObject("static" + std::to_string(i));
            o->SetLayer(layer);
            o->GetTransform().SetPositionAndRotation(at, Quat::Euler(0, next() * 360, 0));
            if (i % 2 == 0) {
                o->AddComponent<BoxCollider>()->SetSize({0.3f + next() * 2, 0.2f + next(), 0.3f + next() * 2});
            } else {
                auto* c = o->AddComponent<CapsuleCollider>();
                c->SetDirection(i % 3 == 0 ? 0 : 1);
                c->SetRadius(0.2f + next() * 0.8f);
                c->SetHeight(1 + next() * 2);
            }
        }
        for (int i = 0; i < 20; ++i) {
            Vec3 at = TriggerPosition(i);
            BoxCollider* volume = Box("trigger" + std::to_string(i), at, {2, 1, 2}, 0);
            volume->SetIsTrigger(true);
            SceneObject* t = &volume->GetObject();
            auto* heard = t->AddComponent<StayCounter>();
            if (i == 0) counter = heard;
            // Something resting inside each volume: a kinematic part, as an obstacle's loose part.
            SceneObject* part = scene.CreateObject("part" + std::to_string(i));
            part->GetTransform().SetPosition(at + Vec3(0.3f, 0, 0.2f));
            part->AddComponent<PhysicsBody>()->SetIsKinematic(true);
            part->AddComponent<BoxCollider>()->SetSize({0.5f, 0.5f, 0.5f});
        }
        // The saw: a disc on the cutting layer in the middle of the field.
        SceneObject* saw = scene.CreateObject("saw");
        saw->SetLayer(CUTTING_LAYER);
        saw->GetTransform().SetPosition({20.1f, 0.3f, 20.1f});
        std::vector<Vec3> disc;
        for (int i = 0; i < 32; ++i) {
            float a = 2 * PI * i / 32;
            disc.push_back({SAW_RADIUS * std::cos(a), -0.05f, SAW_RADIUS * std::sin(a)});
            disc.push_back({SAW_RADIUS * std::cos(a), 0.05f, SAW_RADIUS * std::sin(a)});
        }
        saw->AddComponent<MeshCollider>()->SetPoints(std::move(disc));
        sawBounds = saw->FindComponent<MeshCollider>()->Bounds();
        for (int i = 0; i < 8; ++i) scene.Frame().FixedStep();
    }

    static Vec3 TriggerPosition(int i) { return {4 + (i % 5) * 8.0f, 1.5f, 4 + (i / 5) * 10.0f}; }
    static bool NearTrigger(Vec3 p) {
        for (int i = 0; i < 20; ++i) {
            Vec3 d = p - TriggerPosition(i);
            if (std::fabs(d.x) < 3.5f && std::fabs(d.z) < 3.5f) return true;
        }
        return std::fabs(p.x - 20) < 3 && std::fabs(p.z - 20) < 3;  // nor the saw
    }

    BoxCollider* Box(const std::string& name, Vec3 at, Vec3 size, int layer) {
        SceneObject* o = scene.CreateObject(name);
        o->SetLayer(layer);
        o->GetTransform().SetPosition(at);
        auto* b = o->AddComponent<BoxCollider>();
        b->SetSize(size);
        return b;
    }
};

// The mower's test for one blade: from 5 below, straight up, 10 long, cutting layer only. One ray a
// benchmark iteration, walking the 128 x 128 blade grid.
void PhysicsMowerRay(benchmark::State& state) {
    Field field;
    RayHit hit;
    int index = 0;
    int64_t hits = 0;
    for (auto _ : state) {
        float x = (index % GRID) * SPACING, z = (index / GRID) * SPACING;
        index = (index + 1) % (GRID * GRID);
        bool found = field.world.Raycast({x, -5, z}, Vec3::Up(), 10, CUTTING_MASK, hit);
        hits += found;
        benchmark::DoNotOptimize(found);
    }
    state.counters["hit_share"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(PhysicsMowerRay);

// The rays the mower really casts: the blades inside the saw's bounds, most of them under the saw.
void PhysicsMowerRayUnderSaw(benchmark::State& state) {
    Field field;
    std::vector<Vec3> blades;
    for (int row = 0; row < GRID; ++row)
        for (int col = 0; col < GRID; ++col) {
            Vec3 p{col * SPACING, 0, row * SPACING};
            Vec3 mn = field.sawBounds.Min(), mx = field.sawBounds.Max();
            if (p.x >= mn.x && p.x < mx.x && p.z >= mn.z && p.z < mx.z) blades.push_back(p);
        }
    RayHit hit;
    size_t index = 0;
    int64_t hits = 0;
    for (auto _ : state) {
        Vec3 p = blades[index];
        index = (index + 1) % blades.size();
        bool found = field.world.Raycast(p - Vec3::Up() * 5, Vec3::Up(), 10, CUTTING_MASK, hit);
        hits += found;
        benchmark::DoNotOptimize(found);
    }
    state.counters["hit_share"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
    state.counters["blades"] = static_cast<double>(blades.size());
}
BENCHMARK(PhysicsMowerRayUnderSaw);

// One physics step of the field with all 20 trigger overlaps in progress.
void PhysicsStepWithTriggers(benchmark::State& state) {
    Field field;
    if (field.world.TriggerPairCount() != 20) {
        state.SkipWithError(
            ("expected 20 trigger pairs, found " + std::to_string(field.world.TriggerPairCount())).c_str());
        return;
    }
    int staysBefore = field.counter->stays;
    uint64_t allocationsBefore = mf::AllocationCount() + PhysicsWorld::BulletAllocationCount();
    for (auto _ : state) field.scene.Frame().FixedStep();
    uint64_t allocations = mf::AllocationCount() + PhysicsWorld::BulletAllocationCount() - allocationsBefore;
    state.counters["allocs_per_step"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
    state.counters["trigger_pairs"] = field.world.TriggerPairCount();
    state.counters["stays_per_step"] =
        static_cast<double>(field.counter->stays - staysBefore) / static_cast<double>(state.iterations());
}
BENCHMARK(PhysicsStepWithTriggers);

}  // namespace
}  // namespace mf
