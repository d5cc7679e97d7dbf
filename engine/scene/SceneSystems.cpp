#include "engine/scene/SceneSystems.h"

namespace mf {

// By index: a system may add another from inside its phase.
void SceneSystems::BeginFrame() {
    for (size_t i = 0; i < _systems.size(); ++i) _systems[i]->BeginFrame();
}

void SceneSystems::FixedStep(float dt) {
    for (size_t i = 0; i < _systems.size(); ++i) _systems[i]->FixedStep(dt);
}

void SceneSystems::Animate() {
    for (size_t i = 0; i < _systems.size(); ++i) _systems[i]->Animate();
}

void SceneSystems::Render() {
    for (size_t i = 0; i < _systems.size(); ++i) _systems[i]->Render();
}

void SceneSystems::EndFrame() {
    for (size_t i = 0; i < _systems.size(); ++i) _systems[i]->EndFrame();
}

}  // namespace mf
