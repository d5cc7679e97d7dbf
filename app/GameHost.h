// Start-up: the window, the assets and the scene with its systems, ready for the scene file.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>

#include "app/FramePhaseClock.h"
#include "app/LaunchOptions.h"
#include "engine/data/AssetStore.h"
#include "engine/platform/Window.h"
#include "engine/scene/Scene.h"

namespace mf {

class GLRenderer;

struct GameHost {
    // First, so it goes last: the GL context outlives everything that holds GPU objects.
    std::unique_ptr<Window> MainWindow;
    std::filesystem::path Assets;
    std::unique_ptr<AssetStore> Store;
    // Before the scene, whose marker systems point at it.
    FramePhaseClock Phases;
    std::unique_ptr<Scene> MainScene;
    GLRenderer* Renderer = nullptr;  // windowed runs only
};

// Opens the window (unless headless) and, beside it on another thread where the platform has
// threads, seeds the shared random generator, registers the game's types, finds the assets,
// installs the scene's systems and then runs `then` (loading the scene, say), which needs no GL;
// the renderer joins the systems once both are done. Returns 0, or the exit code of the failure it
// reported (the window's first).
int StartGameHost(const LaunchOptions& options, GameHost& host, const std::function<int()>& then = {});

// The assets folder: next to the executable, one level up, or in the source tree.
std::filesystem::path FindAssetsFolder();

}  // namespace mf
