// What the command line asked for.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "game/core/GameFolder.h"

namespace mf {

struct LaunchOptions {
    bool Headless = false;
    std::optional<long long> Frames;  // stop after this many frames
    std::optional<float> FixedDt;     // fixed frame time in seconds instead of the wall clock
    std::optional<uint64_t> Seed;
    std::string Scene;  // empty: assets/scenes/main.json
    std::string Save;   // empty: the default save file
    bool NewGame = false;
    std::string Report;         // empty: none; "-": standard output
    bool Autoplay = false;      // a bot plays
    bool Mute = false;          // no sound
    std::optional<int> Levels;  // stop after this many completed levels
    int Width = 1280;
    int Height = 720;
    bool Fullscreen = false;
    bool Vsync = true;
    std::string Screenshot;                   // empty: none; else a PNG of frame `ScreenshotFrame`
    long long ScreenshotFrame = 1;            // counted from 1
    bool ScreenshotFrameGiven = false;        // --screenshot-frame was on the command line
    std::string DumpUI;                       // empty: none; else the visible UI elements as JSON
    bool AutoplayDrag = false;                // the bot also drags the on-screen joystick (screenshots)
    bool ShowFps = false;                     // start with the frame-rate label shown
    std::string OpenMenu;                     // empty: none; "pause", "settings" or "reset": open at start
    std::optional<float> DebugBonus;          // start a saw bonus after this many seconds of game time
    std::optional<std::string> AnalyticsUrl;  // the analytics collector, over the settings file and environment
    std::optional<std::string> AnalyticsKey;  // its write key
    std::string AdsProvider = "house";        // the ad network
    float AdsFailRate = 0;                    // share of ad loads that fail (fault injection)
    bool AdsShowFail = false;                 // every ad show fails (fault injection)
    std::optional<std::string> AdServer;  // a VAST ad tag URL ({unit} = the ad unit id) instead of the house network
    std::string AdsLog;                   // empty: none; else the run's ad log
    std::optional<float> DebugBooster;    // press the booster panel's button after this much game time
    std::optional<float> DebugComplete;   // clear what is left of the current field after this much game time
    std::optional<float> DebugStars;      // five stars pop out of the character after this much game time
};

// The save file of a run: `--save`, else progress.db in the game's folder (may throw PrefsError).
inline std::filesystem::path SavePathOf(const LaunchOptions& o) {
    return o.Save.empty() ? GameFolder() / "progress.db" : std::filesystem::path(o.Save);
}

}  // namespace mf
