// What the command line asked for.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace mf {

struct LaunchOptions {
    bool headless = false;
    std::optional<long long> frames;  // stop after this many frames
    std::optional<float> fixedDt;     // fixed frame time in seconds instead of the wall clock
    std::optional<uint64_t> seed;
    std::string scene;  // empty: assets/scenes/main.json
    std::string save;   // empty: the default save file
    bool newGame = false;
    std::string report;         // empty: none; "-": standard output
    bool autoplay = false;      // a bot plays
    bool mute = false;          // no sound
    std::optional<int> levels;  // stop after this many completed levels
    int width = 1280;
    int height = 720;
    bool fullscreen = false;
    bool vsync = true;
    std::string screenshot;                   // empty: none; else a PNG of frame `screenshotFrame`
    long long screenshotFrame = 1;            // counted from 1
    bool autoplayDrag = false;                // the bot also drags the on-screen joystick (screenshots)
    bool showFps = false;                     // start with the frame-rate label shown
    std::string openMenu;                     // empty: none; "pause", "settings" or "reset": open at start
    std::optional<float> debugBonus;          // start a saw bonus after this many seconds of game time
    std::optional<std::string> analyticsUrl;  // the analytics collector, over the settings file and environment
    std::optional<std::string> analyticsKey;  // its write key
    std::string adsProvider = "house";        // the ad network
    float adsFailRate = 0;                    // share of ad loads that fail (fault injection)
    bool adsShowFail = false;                 // every ad show fails (fault injection)
    std::optional<std::string> adServer;  // a VAST ad tag URL ({unit} = the ad unit id) instead of the house network
    std::string adsLog;                   // empty: none; else the run's ad log
    std::optional<float> debugBooster;    // press the booster panel's button after this much game time
    std::optional<float> debugComplete;   // clear what is left of the current field after this much game time
};

}  // namespace mf
