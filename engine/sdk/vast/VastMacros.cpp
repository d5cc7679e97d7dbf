/*
 * Builds the final form of an ad server's URL by walking it from bracket to bracket and copying
 * the text between. ReplaceVastMacros writes into a separate string, so a substituted value is not
 * searched for macros again. Times pass through one of the two formatters and then PercentEncode,
 * which also covers the free text values; plain numbers go in as they are. Nothing is kept between
 * calls.
 */
#include "engine/sdk/vast/VastMacros.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <iterator>

namespace mf {

std::string FormatVastTime(float seconds) {
    // Rounding to whole milliseconds before splitting lets a carry reach the minutes: 59.9996
    // gives 60000 ms and 00:01:00.000, not a seconds field of 60. 3725.5 gives 01:02:05.500. A
    // negative time reads as zero.
    long long ms = std::llround(std::max(0.0f, seconds) * 1000.0);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld.%03lld", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60,
                  ms % 1000);
    return buf;
}

std::string FormatVastTimestamp(long long unixMillis) {
    // gmtime_r works in whole seconds, so the milliseconds are split off and printed separately:
    // 1500 gives 1970-01-01T00:00:01.500Z.
    std::time_t secs = static_cast<std::time_t>(unixMillis / 1000);
    std::tm tm{};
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
    // Bytes are taken as unsigned so that c >> 4 stays within HEX for those above 127: 0xC3 gives
    // %C3, where a negative char would index before the table. A space, 0x20, gives %20. UTF-8
    // text is encoded byte by byte.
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

namespace {

// VAST 4.x's macros. One the game has no value for (it has no content video, page, placement, store,
// verification or server-side details) is replaced by nothing.
constexpr std::string_view VAST_MACROS[] = {
    "ERRORCODE",        "CACHEBUSTING",
    "RANDOM",           "random",
    "TIMESTAMP",        "ADPLAYHEAD",
    "CONTENTPLAYHEAD",  "MEDIAPLAYHEAD",
    "ASSETURI",         "MEDIAMIME",
    "PODSEQUENCE",      "ADSERVINGID",
    "PLAYERSIZE",       "CLIENTUA",
    "DEVICEUA",         "SERVERUA",
    "GDPRCONSENT",      "LIMITADTRACKING",
    "REGULATIONS",      "IFA",
    "IFATYPE",          "DEVICEIP",
    "LATLONG",          "SERVERSIDE",
    "APPBUNDLE",        "STOREID",
    "STOREURL",         "DOMAIN",
    "PAGEURL",          "CONTENTID",
    "CONTENTURI",       "INVENTORYSTATE",
    "PLAYERSTATE",      "CLICKPOS",
    "PLACEMENTTYPE",    "ADTYPE",
    "UNIVERSALADID",    "BLOCKEDADCATEGORIES",
    "ADCATEGORIES",     "ADCOUNT",
    "TRANSACTIONID",    "BREAKPOSITION",
    "BREAKMAXDURATION", "BREAKMINDURATION",
    "BREAKMAXADS",      "BREAKMINADLENGTH",
    "BREAKMAXADLENGTH", "VERIFICATIONVENDORS",
    "OMIDPARTNER",      "REASON",
    "PLAYBACKMETHODS",  "APIFRAMEWORKS",
    "EXTENSIONS",       "VASTVERSIONS",
    "MEDIATYPE",
};
// Identifiers of the player or the device: never sent.
constexpr std::string_view WITHHELD_MACROS[] = {"IFA", "IFATYPE", "DEVICEIP", "LATLONG"};

// The comparison minds case, so [random] needs its own entry beside RANDOM, and [timestamp] is
// left standing as the server's own text.
bool IsOneOf(std::string_view name, const std::string_view* list, size_t count) {
    return std::find(list, list + count, name) != list + count;
}

}  // namespace

std::string ReplaceVastMacros(std::string_view url, const VastMacroValues& values) {
    std::string out;
    out.reserve(url.size() + 32);
    size_t i = 0;
    while (i < url.size()) {
        // The innermost bracket pair: a stray '[' before a macro does not hide it.
        size_t close = url.find(']', i);
        // No further ']' means no further macro; the tail is copied after the loop, an unclosed
        // '[' included.
        if (close == std::string_view::npos) break;
        size_t open = url.rfind('[', close);
        // A ']' with no '[' since the last handled position closes nothing, so it is copied along
        // with the text before it. The comparison with i keeps a bracket that was already handled
        // from being used twice, as in "[RANDOM]x]".
        if (open == std::string_view::npos || open < i) {
            out.append(url.substr(i, close + 1 - i));
            i = close + 1;
            continue;
        }
        out.append(url.substr(i, open - i));
        std::string_view name = url.substr(open + 1, close - open - 1);
        // The known values first; a known macro without a value falls through to "left out".
        if (name == "ERRORCODE") {
            if (values.ErrorCode != VastError::None) out += std::to_string(static_cast<int>(values.ErrorCode));
        } else if (name == "CACHEBUSTING" || name == "RANDOM" || name == "random") {
            char buf[16];
            // The remainder keeps the number within eight digits: 4294967295 becomes 94967295, and
            // 42 becomes 00000042.
            std::snprintf(buf, sizeof buf, "%08u", values.CacheBuster % 100000000u);
            out += buf;
        } else if (name == "TIMESTAMP") {
            out += PercentEncode(FormatVastTimestamp(values.UnixMillis));
        } else if (name == "ADPLAYHEAD" && values.AdPlayhead >= 0) {
            out += PercentEncode(FormatVastTime(values.AdPlayhead));
        } else if (name == "GDPRCONSENT") {
            out += PercentEncode(values.GdprConsent);
        } else if (name == "LIMITADTRACKING") {
            out += values.LimitAdTracking ? '1' : '0';
        } else if (name == "ASSETURI" && !values.AssetUri.empty()) {
            out += PercentEncode(values.AssetUri);
        } else if (name == "MEDIAMIME" && !values.MediaMime.empty()) {
            out += PercentEncode(values.MediaMime);
        } else if (name == "PODSEQUENCE" && values.PodSequence > 0) {
            out += std::to_string(values.PodSequence);
        } else if (name == "ADSERVINGID" && !values.AdServingId.empty()) {
            out += PercentEncode(values.AdServingId);
        } else if (name == "PLAYERSIZE" && values.PlayerWidth > 0 && values.PlayerHeight > 0) {
            // %2C is the comma, already encoded: 1280 by 720 reads 1280%2C720. If either dimension
            // is missing, the macro is left empty.
            out += std::to_string(values.PlayerWidth) + "%2C" + std::to_string(values.PlayerHeight);
        } else if (name == "CLIENTUA" && !values.ClientUa.empty()) {
            out += PercentEncode(values.ClientUa);
        } else if (IsOneOf(name, WITHHELD_MACROS, std::size(WITHHELD_MACROS))) {
            out += "-2";
        } else if (!IsOneOf(name, VAST_MACROS, std::size(VAST_MACROS))) {
            out.append(url.substr(open, close - open + 1));  // not a VAST macro: the server's own text
        }
        i = close + 1;
    }
    out.append(url.substr(i));
    return out;
}

}  // namespace mf
