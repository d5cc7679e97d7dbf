#include "app/GameApp.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <random>
#include <unistd.h>

#include "app/Report.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/data/AssetStore.h"
#include "engine/prefs/PrefsSystem.h"
#include "engine/scene/Scene.h"
#include "game/core/GameSession.h"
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

}  // namespace

fs::path FindAssetsFolder() {
    fs::path exeDir = ExecutableFolder();
    for (const fs::path& candidate : {exeDir / "assets", exeDir.parent_path() / "assets", fs::path(MOWFIELD_SOURCE_ASSETS)})
        if (!candidate.empty() && fs::exists(candidate / "scenes")) return candidate;
    return {};
}

int RunGame(const LaunchOptions& o) {
    Clock::time_point start = Clock::now();
    if (!o.headless) {
        std::fprintf(stderr, "mowfield: the game window is not available in this build yet; run with --headless\n");
        return 2;
    }
    Random::Shared().Seed(o.seed ? *o.seed : std::random_device{}());
    RegisterGameTypes();

    fs::path assets = FindAssetsFolder();
    if (assets.empty()) {
        Log().error("cannot find the assets folder (looked next to {} and in {})", ExecutableFolder().string(),
                    MOWFIELD_SOURCE_ASSETS);
        return 1;
    }
    AssetStore store(assets);

    Scene scene;
    fs::path savePath = o.save.empty() ? Prefs::DefaultPath() : fs::path(o.save);
    try {
        scene.AddSystem<PrefsSystem>(std::make_unique<Prefs>(savePath));
    } catch (const PrefsError& e) {
        Log().error("cannot open the save file: {}", e.what());
        return 1;
    }
    scene.AddSystem<GameSession>().startNewGame = o.newGame;

    std::string scenePath = o.scene.empty() ? "scenes/main.json" : o.scene;
    try {
        store.LoadScene(scene, scenePath);
    } catch (const DataError& e) {
        Log().error("{}", e.what());
        return 1;
    }

    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);

    RunReport report;
    report.startupMs = MsSince(start);
    report.simMsPerFrame.reserve(o.frames ? static_cast<size_t>(*o.frames) : 1u << 16);
    Clock::time_point last = Clock::now();
    while (!g_stop && !scene.QuitRequested() && (!o.frames || report.frames < *o.frames)) {
        Clock::time_point frameStart = Clock::now();
        float dt = o.fixedDt ? *o.fixedDt : std::chrono::duration<float>(frameStart - last).count();
        last = frameStart;
        scene.RunFrame(dt);
        report.simMsPerFrame.push_back(MsSince(frameStart));
        ++report.frames;
    }
    scene.Quit();
    report.wallMs = MsSince(start);

    if (!o.report.empty() && !WriteReport(report, o.report)) {
        Log().error("cannot write the report to {}", o.report);
        return 1;
    }
    return 0;
}

}  // namespace mf
