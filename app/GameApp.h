// A run of the game: start-up, scene loading, the frame loop and the end-of-run report.
#pragma once

#include "app/LaunchOptions.h"

namespace mf {

// Runs the game as asked; returns the process exit code.
int RunGame(const LaunchOptions& options);

}  // namespace mf
