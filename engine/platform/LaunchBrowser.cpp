#include <emscripten.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <utility>

#include "engine/platform/Launch.h"

namespace mf {

namespace {

// How long a headless batch may run before the page gets the thread back, in milliseconds.
constexpr double BATCH_MS = 12.0;

struct MainLoop {
    std::function<bool()> Frame;
    std::function<int()> Finish;
    bool Batched = false;
    bool Started = false;
};

// clang-format off
// The URL's parameters as command-line arguments, joined by new lines: `a&b=1` gives
// "--a\n--b\n1". `report` without a value reports to the console. The page may add some of its own
// (Module.mowfieldExtraArguments, "key=value" each: the window's size).
EM_JS(char*, PageArguments, (), {
    const out = [];
    function add(params) {
        params.forEach(function(value, key) {
            out.push("--" + key);
            if (value !== "") out.push(value);
            else if (key === "report") out.push("-");
        });
    }
    add(new URLSearchParams(location.search));
    add(new URLSearchParams((Module.mowfieldExtraArguments || []).join("&")));
    return allocateUTF8(out.join("\n"));
});

EM_JS(void, AnnounceExit, (int code), {
    if (Module.mowfieldExited) Module.mowfieldExited(code);
});

EM_JS(void, AnnounceReport, (const char* json), {
    const report = JSON.parse(UTF8ToString(json));
    window.mowfieldReport = report;
    console.log("MOWFIELD_REPORT " + JSON.stringify(report));
});

// Navigation to the first frame shows in the page's timeline as this mark's time.
EM_JS(void, MarkFirstFrame, (), {
    performance.mark("mowfield-first-frame");
});

EM_JS(void, InstallStatus, (), {
    window.mowfieldStatus = function() { return JSON.parse(UTF8ToString(Module._mowfield_status())); };
});
// clang-format on

std::function<std::string()>* g_status = nullptr;

void RunLoopFrame(void* state) {
    auto& loop = *static_cast<MainLoop*>(state);
    const double start = emscripten_get_now();
    bool more = loop.Frame();
    if (!loop.Started) {
        loop.Started = true;
        MarkFirstFrame();
    }
    while (more && loop.Batched && emscripten_get_now() - start < BATCH_MS) more = loop.Frame();
    if (more) return;
    emscripten_cancel_main_loop();
    AnnounceExit(loop.Finish());
}

}  // namespace

std::vector<std::string> LaunchArguments(int argc, char** argv) {
    std::vector<std::string> args(argv, argv + (argc > 0 ? 1 : 0));
    char* joined = PageArguments();
    std::string text(joined);
    free(joined);
    size_t at = 0;
    while (!text.empty() && at <= text.size()) {
        const size_t end = std::min(text.find('\n', at), text.size());
        args.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return args;
}

int RunMainLoop(std::function<bool()> frame, std::function<int()> finish, bool batched) {
    // Lives as long as the page: the main loop calls the game after main has returned.
    auto* loop = new MainLoop{std::move(frame), std::move(finish), batched};
    emscripten_set_main_loop_arg(RunLoopFrame, loop, 0, 0);
    // A headless run draws nothing, so it need not wait for the display: it runs again as soon as
    // the page has handled its events.
    if (batched) emscripten_set_main_loop_timing(EM_TIMING_SETTIMEOUT, 0);
    return 0;
}

void ExposeStatus(std::function<std::string()> status) {
    delete g_status;
    g_status = new std::function<std::string()>(std::move(status));
    InstallStatus();
}

void ShowReport(std::string_view json) { AnnounceReport(std::string(json).c_str()); }

}  // namespace mf

// Answers window.mowfieldStatus().
extern "C" EMSCRIPTEN_KEEPALIVE const char* mowfield_status() {
    static std::string text;
    text = mf::g_status ? (*mf::g_status)() : std::string("{}");
    return text.c_str();
}
