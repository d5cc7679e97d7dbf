#include "app/GameApp.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <random>
#include <unistd.h>

#include "app/Report.h"
#include "app/AutoplayBot.h"
#include "engine/core/AllocationCounter.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/data/AssetStore.h"
#include "engine/audio/AudioClipLoader.h"
#include "engine/audio/AudioSystem.h"
#include "engine/platform/Window.h"
#include "engine/render/gl/GLRenderer.h"
#include "engine/ui/UISystem.h"
#include "engine/physics/PhysicsSettings.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/prefs/PrefsSystem.h"
#include "engine/scene/Scene.h"
#include "engine/render/PngLoader.h"
#include "engine/render/Screen.h"
#include "engine/scene/TypeRegistry.h"
#include "game/core/GameSession.h"
#include "game/core/LevelManager.h"
#include "game/player/DebugMount.h"
#include "game/objects/DebugSawBonus.h"
#include "game/objects/SawBonus.h"
#include "game/player/PauseMenu.h"
#include "game/field/FieldData.h"
#include "game/field/GrassGenerator.h"
#include "game/core/GameTypes.h"

#ifndef MOWFIELD_SOURCE_ASSETS
#define MOWFIELD_SOURCE_ASSETS ""
#endif

namespace mf {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

std::atomic<bool> g_stop{false};

void OnStopSignal(int) { g_stop = true; }

double MsSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

fs::path ExecutableFolder() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::current_path() : exe.parent_path();
}

// Every blade of the fields finished in this run, and those cut so far on the current one.
long long BladesCut(const LevelManager& level) {
    long long cut = 0;
    for (int i = 0; i <= level.CurrentFieldIndex && i < static_cast<int>(level.Fields().size()); ++i) {
        const FieldData* field = level.Fields()[i] ? level.Fields()[i]->Field.get() : nullptr;
        if (!field) continue;
        cut += i < level.CurrentFieldIndex ? field->InitialGrassCount
                                           : field->InitialGrassCount - field->Params.StandingCount();
    }
    return cut;
}

// Counts the raises of one channel for the report, from start-up to exit.
class ChannelCounter : public IGameEventListener<Void> {
public:
    ChannelCounter(AssetStore& store, const char* path) {
        try {
            _channel = store.Load<VoidEvent>(path);
        } catch (const DataError&) {
            return;  // a scene without that channel simply reports 0
        }
        if (_channel) _channel->RegisterListener(this);
    }
    ~ChannelCounter() override {
        if (_channel) _channel->UnregisterListener(this);
    }
    ChannelCounter(const ChannelCounter&) = delete;
    ChannelCounter& operator=(const ChannelCounter&) = delete;
    void OnEventRaised(Void) override { ++_count; }
    int Count() const { return _count; }

private:
    std::shared_ptr<VoidEvent> _channel;
    int _count = 0;
};

}  // namespace

fs::path FindAssetsFolder() {
    fs::path exeDir = ExecutableFolder();
    for (const fs::path& candidate : {exeDir / "assets", exeDir.parent_path() / "assets", fs::path(MOWFIELD_SOURCE_ASSETS)})
        if (!candidate.empty() && fs::exists(candidate / "scenes")) return candidate;
    return {};
}

int RunGame(const LaunchOptions& o) {
    Clock::time_point start = Clock::now();
    if (o.headless && !o.screenshot.empty()) {
        std::fprintf(stderr, "mowfield: --screenshot needs the game window; it cannot be used with --headless\n");
        return 2;
    }
    // Opened before the scene, so the GL context outlives everything that holds GPU objects.
    std::unique_ptr<Window> window;
    if (!o.headless) {
        WindowOptions w;
        w.width = o.width;
        w.height = o.height;
        w.fullscreen = o.fullscreen;
        w.vsync = o.vsync;
        std::string error;
        window = Window::Open(w, error);
        if (!window) {
            std::fprintf(stderr, "mowfield: %s\n", error.c_str());
            return 2;
        }
    } else {
        Screen::width = o.width;
        Screen::height = o.height;
    }
    Random::Shared().Seed(o.seed ? *o.seed : std::random_device{}());
    RegisterGameTypes();
    TypeRegistry::Global().Register<AutoplayBot>();

    fs::path assets = FindAssetsFolder();
    if (assets.empty()) {
        Log().error("cannot find the assets folder (looked next to {} and in {})", ExecutableFolder().string(),
                    MOWFIELD_SOURCE_ASSETS);
        return 1;
    }
    AssetStore store(assets);
    RegisterImageLoaders(store);
    RegisterAudioLoaders(store);

    Scene scene;
    fs::path savePath = o.save.empty() ? Prefs::DefaultPath() : fs::path(o.save);
    try {
        scene.AddSystem<PrefsSystem>(std::make_unique<Prefs>(savePath));
    } catch (const PrefsError& e) {
        Log().error("cannot open the save file: {}", e.what());
        return 1;
    }
    scene.AddSystem<GameSession>().startNewGame = o.newGame;
    try {
        PhysicsWorld::Install(scene, LoadPhysicsSettings(assets / "physics.json"));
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
    GLRenderer* renderer = nullptr;
    if (window) {
        renderer = &scene.AddSystem<GLRenderer>(scene, assets / "shaders");
        renderer->SetUIDrawList(&ui);
    }

    std::string scenePath = o.scene.empty() ? "scenes/main.json" : o.scene;
    try {
        store.LoadScene(scene, scenePath);
    } catch (const DataError& e) {
        Log().error("{}", e.what());
        return 1;
    }
    if (o.autoplay) scene.CreateObject("Autoplay")->AddComponent<AutoplayBot>();
    if (o.debugMount)
        if (DebugMount* mount = scene.FindFirstActive<DebugMount>()) mount->ScheduleMount(*o.debugMount);
    if (o.debugBonus)
        if (DebugSawBonus* bonus = scene.FindFirstActive<DebugSawBonus>()) bonus->ScheduleBonus(*o.debugBonus);
    // Every crushed crate raises the crush channel once; every sliced carrot starts its assembly once.
    ChannelCounter crushes(store, "channels/CrateCrush.json");
    ChannelCounter carrots(store, "channels/Assembly.json");

    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);

    RunReport report;
    // Start-up includes the first start phase: the level manager lays out and grows the fields there.
    scene.RunStartPhase();
    report.startupMs = MsSince(start);
    LevelManager* level = scene.FindFirstActive<LevelManager>();
    const int firstLevel = level ? level->Level() : 0;
    const size_t expectedFrames = o.frames ? static_cast<size_t>(*o.frames) : 1u << 16;
    report.simMsPerFrame.reserve(expectedFrames);
    report.allocsPerFrame.reserve(expectedFrames);
    report.eventFrame.reserve(expectedFrames);
    if (window) {
        report.frameMsPerFrame.reserve(expectedFrames);
        report.drawCallsPerFrame.reserve(expectedFrames);
        report.trianglesPerFrame.reserve(expectedFrames);
    }
    if (!o.screenshot.empty() && o.frames && o.screenshotFrame > *o.frames)
        Log().warn("--screenshot-frame {} lies after the last frame ({}): no screenshot", o.screenshotFrame, *o.frames);
    int exitCode = 0;
    Clock::time_point last = Clock::now();
    while (!g_stop && !scene.QuitRequested() && (!o.frames || report.frames < *o.frames)) {
        Clock::time_point frameStart = Clock::now();
        if (window) {
            window->PumpEvents();
            if (window->CloseRequested()) break;
            // A game left unwatched behind another window waits for the player.
            if (window->FocusLostThisFrame())
                if (PauseMenu* pause = scene.FindFirstActive<PauseMenu>()) pause->Pause();
        }
        float dt = o.fixedDt ? *o.fixedDt : std::chrono::duration<float>(frameStart - last).count();
        last = frameStart;
        int chainBefore = level ? level->ChainEvents() : 0;
        const uint64_t copiesBefore = scene.InstantiatedCount();
        uint64_t allocsBefore = AllocationCount();
        scene.RunFrame(dt);
        uint64_t allocs = AllocationCount() - allocsBefore;
        report.simMsPerFrame.push_back(MsSince(frameStart));
        report.allocsPerFrame.push_back(static_cast<double>(allocs));
        report.eventFrame.push_back((level && level->ChainEvents() != chainBefore) ||
                                    scene.InstantiatedCount() != copiesBefore);
        ++report.frames;
        report.levelsCompleted = level ? level->Level() - firstLevel : 0;
        if (window) {
            const bool shotNow = !o.screenshot.empty() && report.frames == o.screenshotFrame;
            if (shotNow && !SaveImage(*renderer->ReadScreen(), o.screenshot)) {
                Log().error("cannot write the screenshot to {}", o.screenshot);
                exitCode = 1;
                break;
            }
            window->Swap();
            report.frameMsPerFrame.push_back(MsSince(frameStart));
            report.drawCallsPerFrame.push_back(renderer->LastFrame().drawCalls);
            report.trianglesPerFrame.push_back(static_cast<double>(renderer->LastFrame().triangles));
            if (shotNow && !o.frames) break;
        }
        if (o.levels && report.levelsCompleted >= *o.levels) break;
    }
    if (level) {
        report.level = level->Level();
        report.stars = level->StarsCount();
        report.vegetables = level->VegetableCount();
        report.bladesCut = BladesCut(*level);
    }
    report.cratesCrushed = crushes.Count();
    report.carrotsSliced = carrots.Count();
    if (SawBonus* bonus = scene.FindFirstActive<SawBonus>()) report.sawBonuses = bonus->ActivationCount();
    scene.Quit();
    report.wallMs = MsSince(start);

    if (!o.report.empty() && !WriteReport(report, o.report)) {
        Log().error("cannot write the report to {}", o.report);
        return 1;
    }
    return exitCode;
}

}  // namespace mf
