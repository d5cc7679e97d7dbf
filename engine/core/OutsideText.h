// Text that came from outside the program (a side file, the environment, the command line) on its way
// into a log line or a message: never more than its start, and never a control character that would
// split or rewrite the line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace mf {

inline constexpr size_t MAX_SHOWN_CHARS = 200;
// Longer than any ad tag or collector address; browsers and servers commonly stop at about this.
inline constexpr size_t MAX_URL_BYTES = 2048;

// The first 200 characters, control characters shown as '?', and "... (N bytes)" when it was cut.
std::string Shown(std::string_view text);

// Why a URL taken from settings cannot be used (a control character, over 2,048 bytes), or empty.
std::string ConfiguredUrlProblem(std::string_view url);

}  // namespace mf
