/*
 * Merges the collector URL and write key from a JSON file, the environment and the command line.
 * The sources are applied in rising priority through two shared lambdas, takeUrl and takeKey,
 * which check a value and then overwrite the result so far. Whatever is refused becomes a line in
 * Problems, and resolving goes on with the next source.
 */
#include "engine/sdk/analytics/AnalyticsSettings.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "engine/core/OutsideText.h"
#include "engine/net/HttpClient.h"
#include "engine/sdk/analytics/AnalyticsClient.h"

namespace mf {
namespace {

constexpr size_t MAX_KEY_CHARS = 256;

// An empty key passes, so an empty --analytics-key clears a key set by the file or the
// environment.
bool UsableKey(const std::string& key) {
    if (key.size() > MAX_KEY_CHARS) return false;
    for (unsigned char c : key) {
        if (c < 0x21 || c > 0x7e) return false;  // printable ASCII, no spaces: it travels in a header
    }
    return true;
}

}  // namespace

AnalyticsSettingsSources AnalyticsSettingsFromEnvironment(const std::filesystem::path& file) {
    AnalyticsSettingsSources s;
    s.File = file;
    // An unset variable leaves the optional empty; a set one is copied into a string of its own.
    if (const char* v = std::getenv("MOWFIELD_ANALYTICS_URL")) s.EnvUrl = v;
    if (const char* v = std::getenv("MOWFIELD_ANALYTICS_KEY")) s.EnvKey = v;
    return s;
}

AnalyticsSettings ResolveAnalyticsSettings(const AnalyticsSettingsSources& sources) {
    AnalyticsSettings out;
    auto takeUrl = [&](const std::string& value, const std::string& where, bool commandLine) {
        std::string why = ConfiguredUrlProblem(value);
        if (!why.empty() || !IsHttpUrl(value, &why)) {
            out.Problems.push_back(where + ": '" + Shown(UrlForLog(value)) + "' is not usable (" + why + ")");
            // A refused value also clears what an earlier source gave, so a mistyped override does
            // not quietly fall back to the URL it was meant to replace.
            out.Url.clear();
            out.UrlFromCommandLine = false;
            return;
        }
        out.Url = value;
        out.UrlFromCommandLine = commandLine;
    };
    auto takeKey = [&](const std::string& value, const std::string& where) {
        if (!UsableKey(value)) {
            // The key goes into the problem text only through MaskedKey.
            out.Problems.push_back(where + ": the write key " + MaskedKey(value) +
                                   " is not usable (printable characters without spaces, at most 256)");
            out.Key.clear();
            return;
        }
        out.Key = value;
    };

    std::error_code ec;
    if (!sources.File.empty() && std::filesystem::exists(sources.File, ec)) {
        std::ifstream in(sources.File);
        std::stringstream text;
        text << in.rdbuf();
        // With exceptions turned off, broken JSON gives a discarded value, which is not an object
        // and so lands in the check below.
        const nlohmann::json j = nlohmann::json::parse(text.str(), nullptr, false);
        const std::string where = sources.File.string();
        if (!in || !j.is_object()) {
            out.Problems.push_back(where + ": not a JSON object; analytics settings in it are ignored");
        } else {
            for (const auto& [name, value] : j.items()) {
                if (name != "url" && name != "key") {
                    out.Problems.push_back(where + ": unknown setting '" + Shown(name) +
                                           "' (expected \"url\", \"key\")");
                } else if (!value.is_string()) {
                    out.Problems.push_back(where + ": \"" + name + "\" must be a string");
                } else if (name == "url") {
                    takeUrl(value.get<std::string>(), where + " \"url\"", false);
                } else {
                    takeKey(value.get<std::string>(), where + " \"key\"");
                }
            }
        }
    }
    // An environment variable set to nothing counts as unset, while an empty command-line value
    // below is still applied.
    if (sources.EnvUrl && !sources.EnvUrl->empty()) takeUrl(*sources.EnvUrl, "MOWFIELD_ANALYTICS_URL", false);
    if (sources.EnvKey && !sources.EnvKey->empty()) takeKey(*sources.EnvKey, "MOWFIELD_ANALYTICS_KEY");
    if (sources.ArgUrl) takeUrl(*sources.ArgUrl, "--analytics-url", true);
    if (sources.ArgKey) takeKey(*sources.ArgKey, "--analytics-key");
    return out;
}

}  // namespace mf
