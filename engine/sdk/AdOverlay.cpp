#include "engine/sdk/AdOverlay.h"

#include "engine/scene/Scene.h"
#include "engine/sdk/AdClient.h"

namespace mf {

struct AdOverlay::Parts {
    Ref<SceneObject> root;
};

AdOverlay::AdOverlay(Scene& scene) : _scene(scene), _parts(std::make_unique<Parts>()) {}
AdOverlay::~AdOverlay() = default;

void AdOverlay::Open(const AdShowing&) {}
void AdOverlay::HandleInput(AdClient&) {}
void AdOverlay::Update(const AdShowing&) {}
void AdOverlay::Close() {}
SceneObject* AdOverlay::Root() const { return _parts->root.Get(); }

}  // namespace mf
