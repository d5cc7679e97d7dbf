// The game's own main scene, loaded from the source tree's assets as the game loads it: for the tests
// that check what ships (layout, wiring, sounds) rather than a scene built in code.
#pragma once

#include <filesystem>

#include "engine/audio/AudioClipLoader.h"
#include "engine/data/AssetStore.h"
#include "engine/render/PngLoader.h"
#include "engine/scene/Scene.h"
#include "game/GameTypes.h"

namespace mf::test {

inline void LoadShippedScene(Scene& scene) {
    RegisterGameTypes();
    const std::filesystem::path assets(MOWFIELD_SOURCE_ASSETS);
    AssetStore store(assets);
    RegisterImageLoaders(store);
    RegisterAudioLoaders(store);
    store.LoadScene(scene, assets / "scenes/main.json");
}

}  // namespace mf::test
