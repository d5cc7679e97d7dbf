#include "app/GameApp.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/AdsSetup.h"
#include "app/FrameLoop.h"
#include "app/FrameStats.h"
#include "app/GameHost.h"
#include "app/GameScene.h"
#include "app/Report.h"
#include "engine/core/Log.h"
#include "engine/prefs/PrefsSystem.h"
#include "engine/render/gl/GLRenderer.h"
#include "engine/ui/UISystem.h"
#include "game/core/GameEvent.h"
#include "game/core/GameSession.h"
#include "game/core/ProgressKeys.h"
#include "game/level/LevelManager.h"
#include "game/objects/SawBonus.h"
#include "game/player/CharacterControll.h"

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

// One run of the game, a frame at a time: start-up, the frames, then the report and the quit.
class GameRun {
public:
    explicit GameRun(const LaunchOptions& o) : _options(o), _start(Clock::now()) {}

    // Returns 0, or the exit code of the failure it reported.
    int Start() {
        const LaunchOptions& o = _options;
        // Start-up includes the first start phase: the level manager lays out and grows the fields there,
        // beside the window's opening where there are threads. Its copies wait for the renderer.
        if (int failed = StartGameHost(o, _host, [&] { return LoadAndStartScene(); })) return failed;
        // Shaders, meshes and textures go to the GPU now, not in the middle of play.
        if (_host.Renderer) _host.Renderer->WarmUp();
        _startupMs = MsSince(_start);

        // The per-frame figures are kept only for a report.
        if (!o.Report.empty()) _stats = std::make_unique<FrameStats>();
        _loop = std::make_unique<FrameLoop>(o, _host, _stats.get());
        _loop->Begin();
        return 0;
    }

    // One frame; false when the run is over.
    bool Frame() { return _loop->Step(); }

    std::string Status() const {
        const Scene& scene = *_host.MainScene;
        const LevelManager* level = scene.FindFirstActive<LevelManager>();
        const CharacterControll* character = level ? level->Character.Get() : nullptr;
        const Vec3 at = character ? character->GetTransform().Position() : Vec3{};
        const UISystem* ui = scene.Systems().Find<UISystem>();
        return fmt::format(R"({{"frames":{},"levels_completed":{},"level":{},"character":[{},{},{}],"ui":{}}})",
                           _loop->Frames(), _loop->LevelsCompleted(), level ? level->Level() : 0, at.x, at.y, at.z,
                           UIElementsJson(ui ? ui->VisibleElements() : std::vector<UIElementView>{}, scene.Screen()));
    }

    // Writes the report and the ad log and quits the scene. Returns the exit code; `restart` tells
    // whether the run ended to start over (a reset of the progress).
    int Finish(bool& restart) {
        const LaunchOptions& o = _options;
        Scene& scene = *_host.MainScene;
        const int exitCode = _loop->ExitCode();
        if (auto* session = scene.Systems().Find<GameSession>()) restart = session->restartRequested && exitCode == 0;

        const bool reporting = !o.Report.empty();
        RunReport report;
        if (reporting) {
            ReportGameState(report, *_loop, *_stats, scene.FindFirstActive<LevelManager>());
            ReportFieldObjects(report, *_crushes, *_carrots, scene);
            if (_adLog) _adLog->AddTo(report);
        }
        if (_adLog && !o.AdsLog.empty() && !_adLog->Write(o.AdsLog)) {
            Log().error("cannot write the ad log to {}", o.AdsLog);
            return 1;
        }
        scene.Quit();
        const int runCode = SaveAtExit(scene) ? exitCode : 1;
        if (!reporting) return runCode;
        report.Set("startup_ms", _startupMs);
        report.Set("wall_ms", MsSince(_start));
        if (!WriteReport(report, o.Report)) {
            Log().error("cannot write the report to {}", o.Report);
            return 1;
        }
        return runCode;
    }

private:
    // The scene file, the run's counters and the first start phase: nothing here needs the window.
    int LoadAndStartScene() {
        if (int failed = LoadGameScene(_options, _host)) return failed;
        Scene& scene = *_host.MainScene;
        _adLog = MakeAdRunLog(scene, *_host.Store);
        // Every crushed crate raises the crush channel once; every sliced carrot starts its assembly once.
        _crushes = std::make_unique<ChannelCounter>(*_host.Store, "channels/CrateCrush.json");
        _carrots = std::make_unique<ChannelCounter>(*_host.Store, "channels/Assembly.json");
        scene.Frame().StartPhase();
        // The first frame's interface, laid out now: its fonts' atlases bake here (beside the window's
        // opening where there are threads) rather than in the first frame. Headless it builds nothing.
        scene.Systems().Get<UISystem>().Render();
        return 0;
    }

    const LaunchOptions& _options;
    Clock::time_point _start;
    GameHost _host;
    std::unique_ptr<AdRunLog> _adLog;
    std::unique_ptr<ChannelCounter> _crushes;
    std::unique_ptr<ChannelCounter> _carrots;
    double _startupMs = 0;
    std::unique_ptr<FrameStats> _stats;
    std::unique_ptr<FrameLoop> _loop;
};

GameRunner::GameRunner(const LaunchOptions& options) : _options(options) {}

GameRunner::~GameRunner() = default;

std::string GameRunner::Status() const { return _run ? _run->Status() : std::string("{}"); }

bool GameRunner::Frame() {
    if (!_run) {
        _run = std::make_unique<GameRun>(_options);
        if (int failed = _run->Start()) {
            _exitCode = failed;
            _run.reset();
            return false;
        }
    }
    if (_run->Frame()) return true;
    bool restart = false;
    _exitCode = _run->Finish(restart);
    _run.reset();
    if (!restart) return false;
    // The level manager of the fresh run writes the new-game values again, whatever the old run
    // saved on its way out.
    _options.NewGame = true;
    return true;
}

int RunGame(const LaunchOptions& options) {
    GameRunner runner(options);
    while (runner.Frame()) {}
    return runner.ExitCode();
}

}  // namespace mf
