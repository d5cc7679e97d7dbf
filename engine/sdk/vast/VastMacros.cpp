/*
 * Fills the bracketed macros of VAST URLs and formats the values that go into them.
 * ReplaceVastMacros makes one pass from left to right, copying plain text and writing each known
 * macro's value; times, time stamps and the consent string go through PercentEncode so that their
 * colons and other reserved characters survive in a query. Replaced text is not scanned again.
 */
#include "engine/sdk/vast/VastMacros.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace mf {

std::string FormatVastTime(float seconds) {
    // Rounding to whole milliseconds first keeps the fields consistent: 3725.5 s is 3725500 ms,
    // giving 01:02:05.500, and 59.9996 s carries over to 00:01:00.000. Negative times count as
    // zero.
    long long ms = std::llround(std::max(0.0f, seconds) * 1000.0);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld.%03lld", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60,
                  ms % 1000);
    return buf;
}

std::string FormatVastTimestamp(long long unixMillis) {
    std::time_t secs = static_cast<std::time_t>(unixMillis / 1000);
    std::tm tm{};
    // UTC, as the Z at the end of the text states; 1500 ms gives 1970-01-01T00:00:01.500Z.
    gmtime_r(&secs, &tm);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(unixMillis % 1000));
    return buf;
}

std::string PercentEncode(std::string_view text) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    // Works byte by byte, so a UTF-8 "é" becomes %C3%A9. The bytes must be unsigned: a negative
    // char would make c >> 4 a negative index into HEX.
    for (unsigned char c : text) {
        bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                          c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += HEX[c >> 4];
            out += HEX[c & 15];
        }
    }
    return out;
}

std::string ReplaceVastMacros(std::string_view url, const VastMacroValues& values) {
    std::string out;
    out.reserve(url.size() + 32);
    size_t i = 0;
    while (i < url.size()) {
        // The innermost bracket pair: a stray '[' before a macro does not hide it.
        size_t close = url.find(']', i);
        if (close == std::string_view::npos) break;
        size_t open = url.rfind('[', close);
        // No '[' is left for this ']' in the unread part: in "[TIMESTAMP]b]" the second ']' finds
        // only the bracket already used. The text up to it is copied as it stands.
        if (open == std::string_view::npos || open < i) {
            out.append(url.substr(i, close + 1 - i));
            i = close + 1;
            continue;
        }
        out.append(url.substr(i, open - i));
        std::string_view name = url.substr(open + 1, close - open - 1);
        if (name == "ERRORCODE") {
            // A known macro without a value is replaced by nothing, while an unknown name is
            // copied below with its brackets.
            if (values.ErrorCode != VastError::None) out += std::to_string(static_cast<int>(values.ErrorCode));
        } else if (name == "CACHEBUSTING") {
            char buf[16];
            std::snprintf(buf, sizeof buf, "%08u", values.CacheBuster % 100000000u);
            out += buf;
        } else if (name == "TIMESTAMP") {
            out += PercentEncode(FormatVastTimestamp(values.UnixMillis));
        } else if (name == "CONTENTPLAYHEAD" || name == "ADPLAYHEAD") {
            if (values.AdPlayhead >= 0) out += PercentEncode(FormatVastTime(values.AdPlayhead));
        } else if (name == "GDPRCONSENT") {
            out += PercentEncode(values.GdprConsent);
        } else if (name == "LIMITADTRACKING") {
            out += values.LimitAdTracking ? '1' : '0';
        } else {
            out.append(url.substr(open, close - open + 1));
        }
        i = close + 1;
    }
    // Copies what follows the last ']', including an unclosed '['. When the URL ends in a macro, i
    // equals its size and substr gives an empty view.
    out.append(url.substr(i));
    return out;
}

}  // namespace mf
