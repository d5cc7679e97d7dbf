/*
 * Names the ad formats, checks the shape of SDK keys and ad unit identifiers, and shortens keys
 * for logs, each function working from its argument alone.
 */
#include "engine/sdk/AdTypes.h"

namespace mf {

const char* AdFormatName(AdFormat format) { return format == AdFormat::Rewarded ? "rewarded" : "interstitial"; }

bool IsWellFormedSdkKey(std::string_view key) {
    if (key.size() != 86) return false;
    for (char c : key) {
        const bool ok =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!ok) return false;
    }
    return true;
}

bool IsWellFormedAdUnitId(std::string_view id) {
    if (id.size() != 16) return false;
    for (char c : id)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

std::string MaskSdkKey(std::string_view key) {
    // Never more than 8 characters of a key, and never most of a short one.
    if (key.size() < 16) return "****";
    // At the limit of 16 characters half stays hidden: the letters a to p show as abcd...mnop.
    return std::string(key.substr(0, 4)) + "..." + std::string(key.substr(key.size() - 4));
}

}  // namespace mf
