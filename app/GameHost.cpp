#include "app/GameHost.h"

#include <cstdio>
#include <random>

#include "app/AdsSetup.h"
#include "app/AnalyticsSetup.h"
#include "app/AutoplayBot.h"
#include "app/DebugAids.h"
#include "engine/audio/AudioClipLoader.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/physics/PhysicsSettings.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/prefs/PrefsSystem.h"
#include "engine/render/PngLoader.h"
#include "engine/render/gl/GLRenderer.h"
#include "engine/scene/TypeRegistry.h"
#include "engine/ui/UISystem.h"
#include "game/core/GameSession.h"
#include "game/core/GameTypes.h"

#ifndef MOWFIELD_SOURCE_ASSETS
#define MOWFIELD_SOURCE_ASSETS ""
#endif

namespace mf {

namespace fs = std::filesystem;

namespace {

fs::path ExecutableFolder() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::current_path() : exe.parent_path();
}

int OpenWindow(const LaunchOptions& o, GameHost& host) {
    if (o.headless) return 0;
    WindowOptions w;
    w.width = o.width;
    w.height = o.height;
    w.fullscreen = o.fullscreen;
    w.vsync = o.vsync;
    std::string error;
    host.window = Window::Open(w, error);
    if (!host.window) {
        std::fprintf(stderr, "mowfield: %s\n", error.c_str());
        return 2;
    }
    return 0;
}

int InstallSystems(const LaunchOptions& o, GameHost& host) {
    Scene& scene = *host.scene;
    fs::path savePath = o.save.empty() ? Prefs::DefaultPath() : fs::path(o.save);
    try {
        scene.AddSystem<PrefsSystem>(std::make_unique<Prefs>(savePath));
    } catch (const PrefsError& e) {
        Log().error("cannot open the save file: {}", e.what());
        return 1;
    }
    InstallAnalytics(o, scene, savePath);
    if (!InstallAds(o, scene, host.assets)) return 2;
    scene.AddSystem<GameSession>().startNewGame = o.newGame;
    try {
        PhysicsWorld::Install(scene, LoadPhysicsSettings(host.assets / "physics.json"));
    } catch (const DataError& e) {
        Log().error("{}", e.what());
        return 1;
    }

    // Headless runs make no sound; without a sound card the audio plays silently.
    AudioSettings audio;
    audio.mute = o.mute || o.headless;
    AudioSystem::Install(scene, audio);

    // Before the scene loads, so copies made while it is set up already happen on the GPU. The UI
    // system goes first: its draw list is rebuilt in the render phase, before the renderer paints it.
    const UIDrawList& ui = UISystem::For(scene).DrawList();
    if (host.window) {
        host.renderer = &scene.AddSystem<GLRenderer>(scene, host.assets / "shaders");
        host.renderer->SetUIDrawList(&ui);
    }
    return 0;
}

}  // namespace

fs::path FindAssetsFolder() {
    fs::path exeDir = ExecutableFolder();
    for (const fs::path& candidate :
         {exeDir / "assets", exeDir.parent_path() / "assets", fs::path(MOWFIELD_SOURCE_ASSETS)})
        if (!candidate.empty() && fs::exists(candidate / "scenes")) return candidate;
    return {};
}

int StartGameHost(const LaunchOptions& o, GameHost& host) {
    if (o.headless && !o.screenshot.empty()) {
        std::fprintf(stderr, "mowfield: --screenshot needs the game window; it cannot be used with --headless\n");
        return 2;
    }
    if (int failed = OpenWindow(o, host)) return failed;
    Random::Shared().Seed(o.seed ? *o.seed : std::random_device{}());
    RegisterGameTypes();
    TypeRegistry::Global().Register<AutoplayBot>();
    TypeRegistry::Global().Register<DebugAids>();

    host.assets = FindAssetsFolder();
    if (host.assets.empty()) {
        Log().error("cannot find the assets folder (looked next to {} and in {})", ExecutableFolder().string(),
                    MOWFIELD_SOURCE_ASSETS);
        return 1;
    }
    host.store = std::make_unique<AssetStore>(host.assets);
    RegisterImageLoaders(*host.store);
    RegisterAudioLoaders(*host.store);
    host.scene = std::make_unique<Scene>();
    host.scene->SetScreen(host.window ? ScreenSize{host.window->DrawableWidth(), host.window->DrawableHeight()}
                                      : ScreenSize{o.width, o.height});
    return InstallSystems(o, host);
}

}  // namespace mf
