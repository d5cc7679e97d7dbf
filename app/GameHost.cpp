#include "app/GameHost.h"

#include <cstdio>
#include <random>
#include <thread>

#include "app/AdsSetup.h"
#include "app/AnalyticsSetup.h"
#include "app/AutoplayBot.h"
#include "app/DebugAids.h"
#include "engine/audio/AudioClipLoader.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/core/Random.h"
#include "engine/physics/PhysicsSettings.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/prefs/PrefsSystem.h"
#include "engine/render/Graphics.h"
#include "engine/render/PngLoader.h"
#include "engine/render/gl/GLRenderer.h"
#include "engine/scene/TypeRegistry.h"
#include "engine/ui/UISystem.h"
#include "game/GameTypes.h"
#include "game/core/GameSession.h"

#ifndef MOWFIELD_SOURCE_ASSETS
#define MOWFIELD_SOURCE_ASSETS ""
#endif

namespace mf {

namespace fs = std::filesystem;

namespace {

// On Linux /proc/self/exe links to the running binary, so the result does not depend on where the
// game was started. If the link cannot be read, the working directory stands in.
fs::path ExecutableFolder() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::current_path() : exe.parent_path();
}

int OpenWindow(const LaunchOptions& o, GameHost& host) {
    // Success with MainWindow still null: the later steps take that to mean there is nothing to
    // draw to.
    if (o.Headless) return 0;
    WindowOptions w;
    w.Width = o.Width;
    w.Height = o.Height;
    w.Fullscreen = o.Fullscreen;
    w.Vsync = o.Vsync;
    std::string error;
    host.MainWindow = Window::Open(w, error);
    if (!host.MainWindow) {
        std::fprintf(stderr, "mowfield: %s\n", error.c_str());
        return 2;
    }
    return 0;
}

int InstallSystems(const LaunchOptions& o, GameHost& host) {
    Scene& scene = *host.MainScene;
    fs::path savePath = SavePathOf(o);
    try {
        scene.Systems().Add<PrefsSystem>(std::make_unique<Prefs>(savePath));
    } catch (const PrefsError& e) {
        Log().error("cannot open the save file: {}", e.what());
        return 1;
    }
    InstallAnalytics(o, scene, savePath);
    if (!InstallAds(o, scene, host.Assets)) return 2;
    scene.Systems().Add<GameSession>().startNewGame = o.NewGame;
    host.Phases.InstallOpeningMark(scene);
    try {
        PhysicsWorld::Install(scene, LoadPhysicsSettings(host.Assets / "physics.json"));
    } catch (const DataError& e) {
        Log().error("{}", e.what());
        return 1;
    }

    // Headless runs make no sound; without a sound card the audio plays silently.
    AudioSettings audio;
    audio.Mute = o.Mute || o.Headless;
    AudioSystem::Install(scene, audio);

    // The UI system goes before the renderer, which joins once the window is open: the draw list is
    // rebuilt in the render phase, before the renderer paints it.
    scene.Systems().Get<UISystem>().SetDrawListUsed(!o.Headless);
    return 0;
}

// Everything but the window: needs no GL, so it can run beside the window's opening.
int SetUpGame(const LaunchOptions& o, GameHost& host) {
    Random::Shared().Seed(o.Seed ? *o.Seed : std::random_device{}());
    RegisterGameTypes();
    TypeRegistry::Global().Register<AutoplayBot>();
    TypeRegistry::Global().Register<DebugAids>();

    host.Assets = FindAssetsFolder();
    if (host.Assets.empty()) {
        Log().error("cannot find the assets folder (looked next to {} and in {})", ExecutableFolder().string(),
                    MOWFIELD_SOURCE_ASSETS);
        return 1;
    }
    host.Store = std::make_unique<AssetStore>(host.Assets);
    RegisterImageLoaders(*host.Store);
    RegisterAudioLoaders(*host.Store);
    host.MainScene = std::make_unique<Scene>();
    // The size asked for; the window's drawable size replaces it once the window is open.
    host.MainScene->SetScreen({o.Width, o.Height});
    return InstallSystems(o, host);
}

// Once the window is open and the game set up: the scene gets the drawable size and the renderer.
void InstallRenderer(GameHost& host) {
    if (!host.MainWindow) return;
    Scene& scene = *host.MainScene;
    scene.SetScreen({host.MainWindow->DrawableWidth(), host.MainWindow->DrawableHeight()});
    host.Renderer = &scene.Systems().Add<GLRenderer>(scene, host.Assets / "shaders");
    host.Renderer->SetUIDrawList(&scene.Systems().Get<UISystem>().DrawList());
}

}  // namespace

fs::path FindAssetsFolder() {
    fs::path exeDir = ExecutableFolder();
    // The first match wins. For /opt/game/bin/mowfield the order is /opt/game/bin/assets,
    // /opt/game/assets, then the path set at build time. A folder without scenes in it is passed
    // over.
    for (const fs::path& candidate :
         {exeDir / "assets", exeDir.parent_path() / "assets", fs::path(MOWFIELD_SOURCE_ASSETS)})
        if (!candidate.empty() && fs::exists(candidate / "scenes")) return candidate;
    return {};
}

int StartGameHost(const LaunchOptions& o, GameHost& host, const std::function<int()>& then) {
    if (o.Headless && !o.Screenshot.empty()) {
        std::fprintf(stderr, "mowfield: --screenshot needs the game window; it cannot be used with --headless\n");
        return 2;
    }
    // Opening the window and its GL context takes as long as setting the game up and loading its
    // scene, and neither needs the other: where there are threads they happen side by side, the
    // window on this thread (the one that keeps it).
    if (!o.Headless) Graphics::HoldCopies();
    int setUp = 0;
    auto setUpAndThen = [&] {
        setUp = SetUpGame(o, host);
        if (setUp == 0 && then) setUp = then();
    };
    int window = 0;
    if constexpr (PLATFORM_THREADS) {
        std::thread beside(setUpAndThen);
        window = OpenWindow(o, host);
        beside.join();
    } else {
        window = OpenWindow(o, host);
        if (window == 0) setUpAndThen();
    }
    if (window != 0) return window;
    if (setUp != 0) return setUp;
    InstallRenderer(host);
    return 0;
}

}  // namespace mf
