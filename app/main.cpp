// mowfield: the command line. Everything else happens in GameApp.
#include <CLI/CLI.hpp>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "app/GameApp.h"
#include "engine/core/OutsideText.h"
#include "engine/platform/Launch.h"

namespace {

// A number within lo..hi; unlike CLI::Range, NaN and infinities are refused too, with the same words.
CLI::Validator FiniteRange(double lo, double hi) {
    // The one text serves the error message and the help. The lambda copies it with both bounds,
    // because the validator is called long after this function has returned.
    const std::string range = "[" + CLI::detail::to_string(lo) + " - " + CLI::detail::to_string(hi) + "]";
    return CLI::Validator(
        [lo, hi, range](std::string& text) {
            double value = 0;
            // NaN compares false with both bounds and would pass them, so isfinite has to be asked
            // separately. Text that is no number stops at the cast, before `value` is looked at.
            if (!CLI::detail::lexical_cast(text, value) || !std::isfinite(value) || value < lo || value > hi)
                return "Value " + text + " not in range " + range;
            // To CLI11 an empty string means the text is accepted; anything else is the error
            // shown.
            return std::string();
        },
        "FLOAT in " + range);
}

// A seed: decimal digits that fit 64 bits (CLI11 alone would wrap "-1" and saturate what is too large).
CLI::Validator SeedRange() {
    const std::string range = "[0 - " + std::to_string(std::numeric_limits<uint64_t>::max()) + "]";
    return CLI::Validator(
        [range](std::string& text) {
            // strtoull sets errno on overflow but never clears it, so a stale ERANGE would refuse
            // a good seed.
            errno = 0;
            char* end = nullptr;
            // The largest seed, 18446744073709551615, has 20 digits. "-1" fails here;
            // 99999999999999999999 has 20 digits, passes, and is caught by ERANGE below. Longer
            // text is refused even when the extra digits are leading zeros.
            const bool digits =
                !text.empty() && text.size() <= 20 && text.find_first_not_of("0123456789") == std::string::npos;
            if (digits) std::strtoull(text.c_str(), &end, 10);
            // Echoes at most 40 characters, so a huge argument cannot flood the message.
            if (!digits || errno == ERANGE) return "Value " + text.substr(0, 40) + " not in range " + range;
            return std::string();
        },
        "UINT in " + range);
}

// An empty LaunchOptions::Save stands for the default file, so an empty path given on purpose has
// to be refused here or the run would quietly use the default save.
const CLI::Validator NOT_EMPTY(
    [](std::string& text) { return text.empty() ? std::string("an empty path names no file") : std::string(); },
    "PATH");

// Seconds of game time for the debug aids: more than a day of play.
constexpr double MAX_DEBUG_SECONDS = 100000;

}  // namespace

// Binds every option to a field of `o`, parses, and only then builds the runner from the filled
// struct, so a bad command line ends the program before any game exists.
int main(int argc, char** argv) {
    mf::LaunchOptions o;
    // The app keeps references to the fields of `o`, which therefore must outlive the parse. An
    // option that is not given leaves its field at the default from LaunchOptions.
    CLI::App app{"Mowfield: mow every blade of an endless chain of grass fields."};
    app.add_flag("--headless", o.Headless, "Run without a window, sound or GL");
    // Zero is an error here, not "no limit": the optional ends up empty or at least 1.
    app.add_option("--frames", o.Frames, "Stop after N frames")->check(CLI::PositiveNumber);
    // With 0.02, for example, 500 frames advance 10 seconds however long they take to compute.
    app.add_option("--fixed-dt", o.FixedDt, "Advance every frame by S seconds instead of the wall clock")
        ->check(FiniteRange(0.0001, 1.0));
    app.add_option("--seed", o.Seed, "Seed of the shared random generator")->check(SeedRange());
    app.add_option("--scene", o.Scene, "Scene file (default assets/scenes/main.json)");
    app.add_option("--save", o.Save,
                   "Save file (default $XDG_DATA_HOME/mowfield/progress.db, else "
                   "~/.local/share/mowfield/progress.db)")
        ->check(NOT_EMPTY);
    app.add_flag("--new-game", o.NewGame, "Start a new game instead of continuing the saved progress");
    app.add_option("--report", o.Report, "Write a JSON summary at exit to PATH, or - for standard output");
    app.add_flag("--mute", o.Mute, "Play without sound");
    app.add_flag("--autoplay", o.Autoplay, "Let a bot play: it mows every field and walks on to the next");
    app.add_option("--levels", o.Levels, "Stop after N completed levels (use --frames as a safety cap)")
        ->check(CLI::PositiveNumber);
    app.add_option("--width", o.Width, "Screen width in pixels")->check(CLI::Range(64, 16384));
    app.add_option("--height", o.Height, "Screen height in pixels")->check(CLI::Range(64, 16384));
    app.add_flag("--fullscreen", o.Fullscreen, "Start in fullscreen (F11 or Alt+Enter toggles it)");
    // The leading "!" makes the flag store false, which turns off a setting that is on by default.
    app.add_flag("!--no-vsync", o.Vsync, "Do not wait for the display between frames");
    app.add_option("--screenshot", o.Screenshot,
                   "Write frame --screenshot-frame as a PNG to PATH; without --frames the run then ends");
    app.add_option("--screenshot-frame", o.ScreenshotFrame, "The frame --screenshot takes, counted from 1 (default 1)")
        ->check(CLI::PositiveNumber);
    app.add_option("--dump-ui", o.DumpUI,
                   "Write every visible UI element (path, kind, pixel rectangle, text size) as JSON to PATH, at "
                   "frame --screenshot-frame, else at the last frame");
    app.add_flag("--autoplay-drag", o.AutoplayDrag,
                 "With --autoplay: the bot also holds the mouse and drags the on-screen joystick the way it steers");
    app.add_flag("--show-fps", o.ShowFps, "Start with the frame-rate label shown (F3 toggles it)");
    // Any other word fails the parse, so OpenMenu is either empty or one of these three.
    app.add_option("--open-menu", o.OpenMenu, "Start with a menu open: pause, settings or reset (for screenshots)")
        ->check(CLI::IsMember({"pause", "settings", "reset"}));
    // Zero is a valid time; the optional keeps it apart from an option that was not given.
    app.add_option("--debug-bonus", o.DebugBonus,
                   "Start a saw bonus after S seconds of game time, free of charge (key N in a window)")
        ->check(FiniteRange(0.0, MAX_DEBUG_SECONDS));
    app.add_option("--analytics-url", o.AnalyticsUrl,
                   "Send level events to this collector (track/batch format; over MOWFIELD_ANALYTICS_URL)");
    app.add_option("--analytics-key", o.AnalyticsKey, "The collector's write key (over MOWFIELD_ANALYTICS_KEY)");
    app.add_option("--ads-provider", o.AdsProvider, "The ad network: house (built in, the default)");
    app.add_option("--ads-fail-rate", o.AdsFailRate, "Make this share (0..1) of ad loads fail, to try the retries")
        ->check(FiniteRange(0.0, 1.0));
    app.add_flag("--ads-show-fail", o.AdsShowFail, "Make every ad show fail");
    app.add_option("--ad-server", o.AdServer,
                   "Take ads from this VAST ad server; {unit} in the URL becomes the ad unit id (over ads.json)")
        ->check([](const std::string& url) {
            // A problem found by the shared URL check is reported in its own words; the scheme is
            // looked at only after that.
            if (std::string problem = mf::ConfiguredUrlProblem(url); !problem.empty()) return problem;
            const bool web = url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
            return web ? std::string() : std::string("must be an http:// or https:// URL");
        });
    app.add_option("--ads-log", o.AdsLog,
                   "Write the run's ad requests, ad events, boosters and completed fields to PATH");
    app.add_option("--debug-booster", o.DebugBooster,
                   "After S seconds of game time press the booster panel's button, and again whenever it offers "
                   "one (key B presses it in a window)")
        ->check(FiniteRange(0.0, MAX_DEBUG_SECONDS));
    // One aid under both of the names it has gone by.
    app.add_option("--debug-complete,--debug-clear", o.DebugComplete,
                   "After S seconds of game time mow what is left of the current field, so that it completes "
                   "(for looking at the banner, the interstitial and the next field)")
        ->check(FiniteRange(0.0, MAX_DEBUG_SECONDS));
    app.add_option("--debug-stars", o.DebugStars,
                   "After S seconds of game time five stars pop out of the character and fly into the counter "
                   "(for looking at collecting)")
        ->check(CLI::NonNegativeNumber);
    // The command line, or in the browser the page's URL parameters spelled the same way.
    std::vector<std::string> args = mf::LaunchArguments(argc, argv);
    // CLI11 wants an argv-style array and takes its first entry as the program name. These
    // pointers lead into the strings of `args`, which must stay alive and unchanged until the
    // parse is done.
    std::vector<char*> argp;
    for (std::string& a : args) argp.push_back(a.data());
    try {
        app.parse(static_cast<int>(argp.size()), argp.data());
    } catch (const CLI::ParseError& e) {
        // --help arrives here as well: exit prints the help and returns 0, while for a real error
        // it prints the message and returns a nonzero code.
        return app.exit(e);
    }
    // ScreenshotFrame is 1 by default, so its value cannot tell "--screenshot-frame 1" from no
    // option at all. The count can, and --dump-ui picks its frame by that difference.
    o.ScreenshotFrameGiven = app.count("--screenshot-frame") > 0;
    // Each callback below holds its own share of the runner, which so lives as long as any of them
    // is kept, even past the end of main.
    auto runner = std::make_shared<mf::GameRunner>(o);
    // Has to come before the loop, whose return value ends main.
    mf::ExposeStatus([runner] { return runner->Status(); });
    return mf::RunMainLoop([runner] { return runner->Frame(); }, [runner] { return runner->ExitCode(); }, o.Headless);
}
