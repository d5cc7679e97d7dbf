// Everything the engine log receives while this is alive, one "[level] message" line each. By default
// the log keeps its level; given one, the log passes everything from that level up while capturing
// (and gets its own level back after).
#pragma once

#include <spdlog/sinks/ostream_sink.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>

#include "engine/core/Log.h"

namespace mf::test {

class LogCapture {
public:
    LogCapture() : LogCapture(Log().level()) {}
    explicit LogCapture(spdlog::level::level_enum lowest)
        : _sink(std::make_shared<spdlog::sinks::ostream_sink_mt>(_text)), _level(Log().level()) {
        _sink->set_pattern("[%l] %v");
        Log().set_level(lowest);
        Log().sinks().push_back(_sink);
    }
    ~LogCapture() {
        auto& sinks = Log().sinks();
        sinks.erase(std::remove(sinks.begin(), sinks.end(), _sink), sinks.end());
        Log().set_level(_level);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::string Text() const { return _text.str(); }

private:
    std::ostringstream _text;
    std::shared_ptr<spdlog::sinks::ostream_sink_mt> _sink;
    spdlog::level::level_enum _level;
};

}  // namespace mf::test
