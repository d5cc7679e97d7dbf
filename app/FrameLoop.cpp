#include "app/FrameLoop.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <fstream>
#include <thread>

#include "app/FrameStats.h"
#include "engine/core/AllocationCounter.h"
#include "engine/core/Log.h"
#include "engine/render/PngLoader.h"
#include "engine/render/gl/GLRenderer.h"
#include "engine/sdk/AdClient.h"
#include "engine/ui/UISystem.h"
#include "game/level/LevelManager.h"
#include "game/player/PauseMenu.h"

namespace mf {

using Clock = std::chrono::steady_clock;

namespace {

std::atomic<bool> g_stop{false};

void OnStopSignal(int) { g_stop = true; }

double MsSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

}  // namespace

FrameLoop::FrameLoop(const LaunchOptions& options, GameHost& host, FrameStats* stats)
    : _options(options), _host(host), _stats(stats) {}

void FrameLoop::Begin() {
    const LaunchOptions& o = _options;
    Scene& scene = *_host.MainScene;
    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);
    _level = scene.FindFirstActive<LevelManager>();
    _firstLevel = _level ? _level->Level() : 0;
    if ((!o.Screenshot.empty() || !o.DumpUI.empty()) && o.Frames && o.ScreenshotFrame > *o.Frames)
        Log().warn("--screenshot-frame {} lies after the last frame ({}): no screenshot or UI listing",
                   o.ScreenshotFrame, *o.Frames);

    // The scene has loaded: every system it needs is in.
    _host.Phases.InstallClosingMark(scene);
    _lastFrameStart = Clock::now();
}

bool FrameLoop::Step() {
    const LaunchOptions& o = _options;
    if (!g_stop && !_host.MainScene->QuitRequested() && (!o.Frames || _frames < *o.Frames) && RunOneFrame(_exitCode))
        return true;
    if (_exitCode == 0 && !o.DumpUI.empty() && !o.ScreenshotFrameGiven && !DumpUI()) _exitCode = 1;
    return false;
}

bool FrameLoop::DumpUI() const {
    const Scene& scene = *_host.MainScene;
    const UISystem* ui = scene.Systems().Find<UISystem>();
    const std::string json = UIElementsJson(ui ? ui->VisibleElements() : std::vector<UIElementView>{}, scene.Screen());
    std::ofstream out(_options.DumpUI, std::ios::binary);
    out << json;
    if (!out.flush()) {
        Log().error("cannot write the UI listing to {}", _options.DumpUI);
        return false;
    }
    return true;
}

// One frame; false when the run ends with it.
bool FrameLoop::RunOneFrame(int& exitCode) {
    const LaunchOptions& o = _options;
    Scene& scene = *_host.MainScene;
    Window* window = _host.MainWindow.get();
    const AdClient* ads = scene.Systems().Find<AdClient>();
    Clock::time_point frameStart = Clock::now();
    FramePhaseClock& phases = _host.Phases;
    phases.FrameStarted(frameStart);
    if (window) {
        window->PumpEvents();
        if (window->CloseRequested()) return false;
        scene.SetScreen({window->DrawableWidth(), window->DrawableHeight()});
        // A game left unwatched behind another window waits for the player (an ad on screen has
        // stopped the game already).
        if (window->FocusLostThisFrame() && !(ads && ads->Showing()))
            if (PauseMenu* pause = scene.FindFirstActive<PauseMenu>()) pause->Pause();
    }
    float dt = o.FixedDt ? *o.FixedDt : std::chrono::duration<float>(frameStart - _lastFrameStart).count();
    _lastFrameStart = frameStart;
    const double gameTime = scene.GetTime().GameTime;
    const int chainBefore = _level ? _level->ChainEvents() : 0;
    const bool adBefore = ads && ads->Showing();
    const uint64_t copiesBefore = scene.InstantiatedCount();
    const uint64_t structureBefore = scene.StructureChanges();
    const uint64_t allocsBefore = AllocationCount();
    phases.InputDone();
    scene.Frame().Run(dt);
    phases.SceneDone();
    const uint64_t allocs = AllocationCount() - allocsBefore;
    // Objects made from templates (a crate's entities, flying saws, a field's new entities), objects
    // switched on or off or destroyed (a star released at a cut and gone at the counter), and an ad
    // opening or closing (its overlay and creative) may allocate.
    const bool adChanged = (ads && ads->Showing()) != adBefore;
    const bool event = (_level && _level->ChainEvents() != chainBefore) || scene.InstantiatedCount() != copiesBefore ||
                       scene.StructureChanges() != structureBefore || adChanged;
    if (_stats) _stats->AddFrame(gameTime, MsSince(frameStart), allocs, event);
    // Headless, the frame ends with the scene's.
    if (_stats && !window) _stats->AddPhases(phases.FrameEnded());
    ++_frames;
    _levelsCompleted = _level ? _level->Level() - _firstLevel : 0;
    const bool dumpNow = !o.DumpUI.empty() && o.ScreenshotFrameGiven && _frames == o.ScreenshotFrame;
    if (dumpNow && !DumpUI()) {
        exitCode = 1;
        return false;
    }
    if (dumpNow && o.Screenshot.empty() && !o.Frames) return false;
    if (window) {
        const bool shotNow = !o.Screenshot.empty() && _frames == o.ScreenshotFrame;
        if (shotNow && !SaveImage(*_host.Renderer->ReadScreen(), o.Screenshot)) {
            Log().error("cannot write the screenshot to {}", o.Screenshot);
            exitCode = 1;
            return false;
        }
        window->Swap();
        // Without vsync nothing else holds the loop to the rate the game asked for.
        if (!window->Vsync())
            std::this_thread::sleep_for(_limiter.WaitAfterFrame(Clock::now(), scene.GetTime().TargetFrameRate));
        if (_stats) {
            _stats->AddDrawnFrame(MsSince(frameStart), _host.Renderer->LastFrame().DrawCalls,
                                  static_cast<double>(_host.Renderer->LastFrame().Triangles));
            _stats->AddPhases(phases.FrameEnded());
        }
        if (shotNow && !o.Frames) return false;
    }
    return !(o.Levels && _levelsCompleted >= *o.Levels);
}

}  // namespace mf
