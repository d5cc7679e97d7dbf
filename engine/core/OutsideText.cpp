/*
 * Makes text from outside fit for a log line, and tells why a URL from settings cannot be used.
 */
#include "engine/core/OutsideText.h"

namespace mf {

std::string Shown(std::string_view text) {
    std::string out(text.substr(0, MAX_SHOWN_CHARS));
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    // Counts the whole text: 250 bytes in give 200 characters and "... (250 bytes)".
    if (text.size() > MAX_SHOWN_CHARS) out += "... (" + std::to_string(text.size()) + " bytes)";
    return out;
}

std::string ConfiguredUrlProblem(std::string_view url) {
    if (url.size() > MAX_URL_BYTES)
        return std::to_string(url.size()) + " bytes, over the " + std::to_string(MAX_URL_BYTES) + " a URL may have";
    for (char c : url)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return "it holds a control character";
    return {};
}

}  // namespace mf
