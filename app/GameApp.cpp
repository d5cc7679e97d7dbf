#include "app/GameApp.h"

#include <chrono>
#include <cstdio>
#include <memory>

#include "app/AdsSetup.h"
#include "app/FrameLoop.h"
#include "app/FrameStats.h"
#include "app/GameHost.h"
#include "app/GameScene.h"
#include "app/Report.h"
#include "engine/core/Log.h"
#include "engine/prefs/PrefsSystem.h"
#include "engine/render/gl/GLRenderer.h"
#include "game/core/GameEvent.h"
#include "game/core/GameSession.h"
#include "game/core/ProgressKeys.h"
#include "game/level/LevelManager.h"
#include "game/objects/SawBonus.h"

namespace mf {

using Clock = std::chrono::steady_clock;

namespace {

double MsSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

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

// Every figure of the report, in one place. The game state is read before the scene quits.
void ReportGameState(RunReport& report, const FrameLoop& loop, const FrameStats& stats, const LevelManager* level) {
    report.Set("frames", loop.Frames());
    stats.AddTo(report);
    report.Set("levels_completed", loop.LevelsCompleted());
    report.Set("level", level ? level->Level() : 0);
    report.Set("stars", level ? level->StarsCount() : 0);
    report.Set("vegetables", level ? level->VegetableCount() : 0);
    report.Set("blades_cut", level ? level->BladesCut() : 0LL);
}

// What the field objects did: crushes and finished carrots as their channels announced them, and the
// saw bonuses started.
void ReportFieldObjects(RunReport& report, const ChannelCounter& crushes, const ChannelCounter& carrots,
                        const Scene& scene) {
    report.Set("crates_crushed", crushes.Count());
    report.Set("carrots_sliced", carrots.Count());
    const SawBonus* bonus = scene.FindFirstActive<SawBonus>();
    report.Set("saw_bonuses", bonus ? bonus->ActivationCount() : 0);
}

// The run's last save. Settings that could not be kept are already in the log; a completed level
// that could not be kept is the player's progress lost, which the exit says.
bool SaveAtExit(Scene& scene) {
    auto* system = scene.Systems().Find<PrefsSystem>();
    if (!system) return true;
    Prefs& prefs = system->Store();
    if (prefs.CommitAtQuit() || !prefs.IsPending(ProgressKeys::LEVEL)) return true;
    std::fprintf(stderr, "mowfield: completed level %d could not be saved to %s: %s\n",
                 prefs.GetInt(ProgressKeys::LEVEL), prefs.Path().c_str(), prefs.LastCommitError().c_str());
    return false;
}

}  // namespace

// One run of the game; `restart` tells whether it ended to start over (a reset of the progress).
static int RunOnce(const LaunchOptions& o, bool& restart) {
    Clock::time_point start = Clock::now();
    GameHost host;
    if (int failed = StartGameHost(o, host)) return failed;
    if (int failed = LoadGameScene(o, host)) return failed;

    // Start-up includes the first start phase: the level manager lays out and grows the fields there.
    Scene& scene = *host.MainScene;
    std::unique_ptr<AdRunLog> adLog = MakeAdRunLog(scene, *host.Store);
    // Every crushed crate raises the crush channel once; every sliced carrot starts its assembly once.
    ChannelCounter crushes(*host.Store, "channels/CrateCrush.json");
    ChannelCounter carrots(*host.Store, "channels/Assembly.json");
    scene.RunStartPhase();
    // Shaders, meshes and textures go to the GPU now, not in the middle of play.
    if (host.Renderer) host.Renderer->WarmUp();
    const double startupMs = MsSince(start);

    // The per-frame figures are kept only for a report.
    const bool reporting = !o.Report.empty();
    std::unique_ptr<FrameStats> stats = reporting ? std::make_unique<FrameStats>() : nullptr;
    FrameLoop loop(o, host, stats.get());
    const int exitCode = loop.Run();
    if (auto* session = scene.Systems().Find<GameSession>()) restart = session->restartRequested && exitCode == 0;

    RunReport report;
    if (reporting) {
        ReportGameState(report, loop, *stats, scene.FindFirstActive<LevelManager>());
        ReportFieldObjects(report, crushes, carrots, scene);
        if (adLog) adLog->AddTo(report);
    }
    if (adLog && !o.AdsLog.empty() && !adLog->Write(o.AdsLog)) {
        Log().error("cannot write the ad log to {}", o.AdsLog);
        return 1;
    }
    scene.Quit();
    const int runCode = SaveAtExit(scene) ? exitCode : 1;
    if (!reporting) return runCode;
    report.Set("startup_ms", startupMs);
    report.Set("wall_ms", MsSince(start));
    if (!WriteReport(report, o.Report)) {
        Log().error("cannot write the report to {}", o.Report);
        return 1;
    }
    return runCode;
}

int RunGame(const LaunchOptions& options) {
    LaunchOptions o = options;
    for (;;) {
        bool restart = false;
        const int exitCode = RunOnce(o, restart);
        if (!restart) return exitCode;
        // The level manager of the fresh run writes the new-game values again, whatever the old run
        // saved on its way out.
        o.NewGame = true;
    }
}

}  // namespace mf
