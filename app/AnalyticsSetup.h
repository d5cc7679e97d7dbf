// Start-up of the analytics client: where events go (settings file, environment, command line), where
// they wait (analytics.db beside the save) and whether the player allows them.
#pragma once

#include <filesystem>

#include "app/LaunchOptions.h"
#include "engine/scene/Scene.h"

namespace mf {

// Installs the scene's AnalyticsSystem. Never fails the start: problems with the settings or the queue
// are logged and the game plays on (events are then kept without being sent, or not kept at all).
// The settings file is analytics.json beside the save. A bot's run (--autoplay) reports only when
// --analytics-url is given, whatever the stored consent says.
void InstallAnalytics(const LaunchOptions& options, Scene& scene, const std::filesystem::path& savePath);

}  // namespace mf
