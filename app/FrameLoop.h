// The frame loop: events, one scene frame, the screenshot and the swap, until the run is over.
#pragma once

#include <chrono>

#include "app/GameHost.h"
#include "app/LaunchOptions.h"
#include "engine/core/FrameLimiter.h"

namespace mf {

class FrameStats;
class LevelManager;

class FrameLoop {
public:
    // `stats` (may be null) receives every frame's figures.
    FrameLoop(const LaunchOptions& options, GameHost& host, FrameStats* stats);

    // Begin once, then Step (one frame each) until it returns false: --frames, --levels or the
    // screenshot say stop, the window closes, the game quits or a stop signal arrives. ExitCode then
    // says how the run ended.
    void Begin();
    bool Step();
    int ExitCode() const { return _exitCode; }

    long long Frames() const { return _frames; }
    int LevelsCompleted() const { return _levelsCompleted; }

private:
    bool RunOneFrame(int& exitCode);
    // Writes --dump-ui's listing; false (logged) when the file cannot be written.
    bool DumpUI() const;

    const LaunchOptions& _options;
    GameHost& _host;
    FrameStats* _stats;
    LevelManager* _level = nullptr;
    int _firstLevel = 0;
    long long _frames = 0;
    int _exitCode = 0;
    int _levelsCompleted = 0;
    std::chrono::steady_clock::time_point _lastFrameStart;
    FrameLimiter _limiter;
};

}  // namespace mf
