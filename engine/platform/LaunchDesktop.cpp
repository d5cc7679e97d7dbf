/*
 * Drives the game with a plain blocking loop: nothing waits between frames here, and status and
 * reports are ignored.
 */
#include "engine/platform/Launch.h"

namespace mf {

std::vector<std::string> LaunchArguments(int argc, char** argv) { return std::vector<std::string>(argv, argv + argc); }

int RunMainLoop(std::function<bool()> frame, std::function<int()> finish, bool) {
    while (frame()) {}
    return finish();
}

void ExposeStatus(std::function<std::string()>) {}

void ShowReport(std::string_view) {}

}  // namespace mf
