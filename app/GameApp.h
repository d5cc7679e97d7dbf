// A run of the game: start-up, scene loading, the frame loop and the end-of-run report.
#pragma once

#include <memory>
#include <string>

#include "app/LaunchOptions.h"

namespace mf {

class GameRun;

// The game a frame at a time, for a platform that calls it once a frame (the browser's main loop).
// A reset of the progress starts a fresh run inside it.
class GameRunner {
public:
    explicit GameRunner(const LaunchOptions& options);
    ~GameRunner();
    GameRunner(const GameRunner&) = delete;
    GameRunner& operator=(const GameRunner&) = delete;

    // Starts the run on the first call; one frame each call. False when the game is over.
    bool Frame();
    // The process exit code, once Frame returned false.
    int ExitCode() const { return _exitCode; }
    // How the run is doing, as JSON: frames so far, levels completed, the level, the character's
    // position and the interface on screen as --dump-ui lists it ("{}" before the first frame). For
    // the browser page, which asks when it wants to know.
    std::string Status() const;

private:
    LaunchOptions _options;
    std::unique_ptr<GameRun> _run;
    int _exitCode = 0;
};

// Runs the game as asked, frame after frame, on the calling thread (the desktop's way; the browser
// hands the runner to the page's main loop instead); returns the process exit code.
int RunGame(const LaunchOptions& options);

}  // namespace mf
