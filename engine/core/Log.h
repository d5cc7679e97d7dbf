// Logging goes through spdlog; this header only names the engine's logger so call sites stay short.
#pragma once

#include <spdlog/spdlog.h>

namespace mf {

// The engine's log. Tests may install a sink on it to read what was written.
spdlog::logger& Log();

}  // namespace mf
