/*
 * Creates one coloured stderr logger on first use and returns that same instance to later callers.
 */
#include "engine/core/Log.h"

#include <spdlog/sinks/stdout_color_sinks.h>

namespace mf {

spdlog::logger& Log() {
    static std::shared_ptr<spdlog::logger> logger = [] {
        auto l = spdlog::stderr_color_mt("mowfield");
        l->set_pattern("[%l] %v");
        return l;
    }();
    return *logger;
}

}  // namespace mf
