// Start-up: the window, the assets and the scene with its systems, ready for the scene file.
#pragma once

#include <filesystem>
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

// Opens the window (unless headless), seeds the shared random generator, registers the game's
// types, finds the assets and installs the scene's systems. Returns 0, or the exit code of the
// failure it reported.
int StartGameHost(const LaunchOptions& options, GameHost& host);

// The assets folder: next to the executable, one level up, or in the source tree.
std::filesystem::path FindAssetsFolder();

}  // namespace mf
