// Scene loading: the scene file, then what the command line adds to it.
#pragma once

#include "app/GameHost.h"
#include "app/LaunchOptions.h"

namespace mf {

// Loads the scene file into the host's scene and adds the autoplay bot and the debug mount when
// asked. Returns 0, or the exit code of the failure it reported.
int LoadGameScene(const LaunchOptions& options, GameHost& host);

}  // namespace mf
