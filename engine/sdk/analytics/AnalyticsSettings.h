// Where analytics events go: the collector's URL and its write key, from (later wins)
//   1. the settings file, JSON: {"url": "https://collector.example.com", "key": "WRITE_KEY"};
//   2. the environment: MOWFIELD_ANALYTICS_URL, MOWFIELD_ANALYTICS_KEY;
//   3. the command line: --analytics-url, --analytics-key.
// A value that cannot be used (not an http/https URL, a key with control characters, a broken settings
// file) is left out with a problem naming where it came from; analytics never stops the game from starting.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace mf {

struct AnalyticsSettings {
    std::string Url;  // empty: events are kept, not sent
    std::string Key;  // empty: sent without credentials
    bool UrlFromCommandLine = false;
    std::vector<std::string> Problems;  // one line each, never with the key in it
};

struct AnalyticsSettingsSources {
    std::filesystem::path File;  // may not exist
    std::optional<std::string> EnvUrl, EnvKey;
    std::optional<std::string> ArgUrl, ArgKey;
};

AnalyticsSettings ResolveAnalyticsSettings(const AnalyticsSettingsSources& sources);

// The same, with the environment read from the process.
AnalyticsSettingsSources AnalyticsSettingsFromEnvironment(const std::filesystem::path& file);

}  // namespace mf
