#include "game/ui/UILevelCounter.h"

#include "engine/scene/SceneObject.h"
#include "game/level/LevelManager.h"
#include "game/ui/UICollectableCounter.h"

namespace mf {

void UILevelCounter::OnStart() {
    _counter = GetObject().FindComponent<UICollectableCounter>();
    // Starts after the level manager has restored the progress, so this is the level being played.
    if (UICollectableCounter* c = _counter.Get())
        if (LevelManager* level = LevelManager::Instance()) c->OnCollected(-level->Level());
}

void UILevelCounter::OnLevelComplete(int value) { StartRoutine(ShowNext(value)); }

Routine UILevelCounter::ShowNext(int value) {
    co_await WaitSeconds(3 * _delayDuration);
    if (UICollectableCounter* c = _counter.Get()) c->OnCollected(value + 1);
}

MF_REFLECT(UILevelCounter) {
    MF_FIELD(_delayDuration);
    MF_METHOD(OnLevelComplete);
}

}  // namespace mf
