// The engine's per-frame dispatch and the event channels: the two things every frame leans on.
#include <benchmark/benchmark.h>

#include "engine/core/AllocationCounter.h"
#include "engine/scene/Scene.h"
#include "game/core/GameEventListener.h"

namespace mf {
namespace {

class Ticker : public Component {
    MF_TYPE(Ticker)
public:
    int ticks = 0;
    void OnUpdate() override { ++ticks; }
    void OnAfterUpdate() override { ticks += 2; }
    void Take(int v) { ticks += v; }
};
MF_REFLECT(Ticker) { MF_METHOD(Take); }

// A raise that reaches 8 listener components, each forwarding to a bound method.
void BM_RaiseToEightListeners(benchmark::State& state) {
    Scene scene;
    auto channel = std::make_shared<IntEvent>();
    for (int i = 0; i < 8; ++i) {
        SceneObject* o = scene.CreateObject("listener");
        o->SetActive(false);
        o->AddComponent<Ticker>();
        auto* l = o->AddComponent<IntListener>();
        l->SetGameEvent(channel);
        l->EventResponse().Bindings.push_back({o, &TypeOf<Ticker>(), TypeOf<Ticker>().FindMethod("Take"), false, {}});
        o->SetActive(true);
    }
    uint64_t before = AllocationCount();
    for (auto _ : state) channel->Raise(1);
    state.counters["allocations_per_raise"] =
        benchmark::Counter(static_cast<double>(AllocationCount() - before) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_RaiseToEightListeners);

// One whole frame of a scene holding 1,000 components with update and late-update hooks.
void BM_FrameWithThousandComponents(benchmark::State& state) {
    Scene scene;
    for (int i = 0; i < 100; ++i) {
        SceneObject* parent = scene.CreateObject("group");
        for (int k = 0; k < 10; ++k) scene.CreateObject("child", parent)->AddComponent<Ticker>();
    }
    scene.Frame().Run(0.0166667f);  // start everything
    uint64_t before = AllocationCount();
    for (auto _ : state) scene.Frame().Run(0.0166667f);
    state.counters["allocations_per_frame"] =
        benchmark::Counter(static_cast<double>(AllocationCount() - before) / static_cast<double>(state.iterations()));
    state.counters["components"] = 1000;
}
BENCHMARK(BM_FrameWithThousandComponents);

}  // namespace
}  // namespace mf
