// How the platform starts and drives the game. The desktop hands over its command line and runs the
// frames in a loop; the browser turns the page's URL parameters into the same arguments
// (`?new-game&levels=2&report` reads as `--new-game --levels 2 --report -`) and calls the game from
// the page's main loop, one frame per animation frame, or for a headless run as many frames as fit
// in a few milliseconds before it yields to the page again.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace mf {

// The arguments the game was started with, the program name first.
std::vector<std::string> LaunchArguments(int argc, char** argv);

// Calls `frame` until it returns false, then `finish`, whose value is the process exit code. On
// the desktop this returns that code; in the browser it returns at once and the page's main loop
// goes on calling. `batched`: many frames a call (a headless run).
int RunMainLoop(std::function<bool()> frame, std::function<int()> finish, bool batched);

// Lets the page ask the running game how it is doing: in the browser window.mowfieldStatus() returns
// what `status` returns (JSON), parsed. The desktop has no page to ask.
void ExposeStatus(std::function<std::string()> status);

// Shows a run's report (JSON) where the platform's tools look for it: the desktop has printed it
// already; the browser also logs it as one console line "MOWFIELD_REPORT {...}" and sets
// window.mowfieldReport.
void ShowReport(std::string_view json);

}  // namespace mf
