// Start-up, the frame loop and the end-of-run report.
#pragma once

#include <filesystem>

#include "app/LaunchOptions.h"

namespace mf {

// Runs the game as asked; returns the process exit code.
int RunGame(const LaunchOptions& options);

// The assets folder: next to the executable, one level up, or in the source tree.
std::filesystem::path FindAssetsFolder();

}  // namespace mf
