// The macros an ad server puts in its URLs, replaced just before a URL is requested. Values are
// percent-encoded. Of VAST 4.x's macro list, those the game knows are filled in; those it cannot know
// (content, page, placement, verification details: a game has none of them) are left out, replaced by
// nothing; the identifiers the game never shares ([IFA], [IFATYPE], [DEVICEIP], [LATLONG]) read -2, VAST's
// "withheld by policy". A bracketed name that is not one of VAST's macros stays as it is.
#pragma once

#include <string>
#include <string_view>

#include "engine/sdk/vast/VastTypes.h"

namespace mf {

struct VastMacroValues {
    VastError ErrorCode = VastError::None;  // [ERRORCODE]; empty when None
    float AdPlayhead = -1;                  // [ADPLAYHEAD] in seconds; empty when < 0
    long long UnixMillis = 0;               // [TIMESTAMP] (ISO 8601, UTC)
    unsigned CacheBuster = 0;               // [CACHEBUSTING], [RANDOM], [random]: eight digits
    std::string GdprConsent;                // [GDPRCONSENT]: the consent string, empty when none
    bool LimitAdTracking = true;            // [LIMITADTRACKING]: 1 unless personalised ads are allowed
    std::string AssetUri;                   // [ASSETURI]: the creative's file being shown; empty when none
    std::string MediaMime;                  // [MEDIAMIME]: its MIME type
    int PodSequence = 0;                    // [PODSEQUENCE]: the ad's place in its pod; empty when 0
    std::string AdServingId;                // [ADSERVINGID]: as the document gave it
    int PlayerWidth = 0;                    // [PLAYERSIZE] "width,height"; empty when 0
    int PlayerHeight = 0;
    std::string ClientUa;  // [CLIENTUA]: the game and its HTTP client
};

std::string ReplaceVastMacros(std::string_view url, const VastMacroValues& values);

// "HH:MM:SS.mmm"
std::string FormatVastTime(float seconds);
// "2026-12-23T21:30:00.000Z"
std::string FormatVastTimestamp(long long unixMillis);
// Percent-encoding of everything but the unreserved characters.
std::string PercentEncode(std::string_view text);

}  // namespace mf
