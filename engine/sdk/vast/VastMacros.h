// The macros an ad server puts in its URLs, replaced just before a URL is requested. Values are
// percent-encoded; a macro the game does not know stays as it is.
#pragma once

#include <string>
#include <string_view>

#include "engine/sdk/vast/VastTypes.h"

namespace mf {

struct VastMacroValues {
    VastError ErrorCode = VastError::None;  // [ERRORCODE]; empty when None
    float AdPlayhead = -1;                  // [ADPLAYHEAD] and [CONTENTPLAYHEAD] in seconds; empty when < 0
    long long UnixMillis = 0;               // [TIMESTAMP] (ISO 8601, UTC)
    unsigned CacheBuster = 0;               // [CACHEBUSTING]: eight digits
    std::string GdprConsent;                // [GDPRCONSENT]: the consent string, empty when none
    bool LimitAdTracking = true;            // [LIMITADTRACKING]: 1 unless personalised ads are allowed
};

std::string ReplaceVastMacros(std::string_view url, const VastMacroValues& values);

// "HH:MM:SS.mmm"
std::string FormatVastTime(float seconds);
// "2026-12-23T21:30:00.000Z"
std::string FormatVastTimestamp(long long unixMillis);
// Percent-encoding of everything but the unreserved characters.
std::string PercentEncode(std::string_view text);

}  // namespace mf
