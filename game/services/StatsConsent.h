// The player's answer to the statistics question, kept in the stored settings as "StatsConsent":
// 1 yes, 0 no; absent (or anything else) means the question has not been answered yet.
#pragma once

#include "engine/prefs/Prefs.h"
#include "engine/sdk/analytics/AnalyticsClient.h"

namespace mf {

inline constexpr const char* STATS_CONSENT_KEY = "StatsConsent";

inline AnalyticsConsent StatsConsentOf(const Prefs& prefs) {
    if (!prefs.HasKey(STATS_CONSENT_KEY)) return AnalyticsConsent::NotAnswered;
    switch (prefs.GetInt(STATS_CONSENT_KEY)) {
        case 1: return AnalyticsConsent::Given;
        case 0: return AnalyticsConsent::Refused;
        default: return AnalyticsConsent::NotAnswered;
    }
}

}  // namespace mf
