/*
 * Finds the ad server URL on the command line or, failing that, in a JSON settings file. A value
 * from either place goes through the same checks. The result holds a usable Url, or a Problem text
 * naming the source, or neither when nothing is configured.
 */
#include "engine/sdk/vast/VastAdServerSetting.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/OutsideText.h"
#include "engine/sdk/vast/VastAdSession.h"

namespace mf {

namespace {

VastAdServerSetting Checked(std::string url, std::string source) {
    VastAdServerSetting out;
    out.Source = std::move(source);
    if (const std::string problem = ConfiguredUrlProblem(url); !problem.empty()) {
        out.Problem = "the ad server in " + out.Source + " is not usable (" + problem + "): \"" + Shown(url) + "\"";
        return out;
    }
    if (!IsWebUrl(url)) {
        out.Problem =
            "the ad server in " + out.Source + " must be an http:// or https:// URL, not \"" + Shown(url) + "\"";
        return out;
    }
    out.Url = std::move(url);
    return out;
}

}  // namespace

VastAdServerSetting ResolveAdServerSetting(const std::optional<std::string>& commandLine,
                                           const std::filesystem::path& settingsFile) {
    // A bad value here is reported as a problem; the settings file is not tried in its place.
    if (commandLine) return Checked(*commandLine, "the command line (--ad-server)");
    std::error_code ec;
    // A missing file, or one whose existence cannot be determined, counts as nothing configured.
    if (!std::filesystem::exists(settingsFile, ec)) return {};
    const std::string where = settingsFile.string();
    std::ifstream in(settingsFile);
    std::stringstream text;
    text << in.rdbuf();
    if (!in) {
        VastAdServerSetting out;
        out.Source = where;
        out.Problem = where + " cannot be read";
        return out;
    }
    // Parses without exceptions: an empty file comes back discarded and gets the same message as a
    // top-level array.
    nlohmann::json json = nlohmann::json::parse(text.str(), nullptr, false);
    VastAdServerSetting out;
    out.Source = where;
    if (json.is_discarded() || !json.is_object()) {
        out.Problem = where + " is not a JSON object";
        return out;
    }
    auto it = json.find("ad_server");
    if (it == json.end() || it->is_null()) return {};
    if (!it->is_string()) {
        out.Problem = where + ": \"ad_server\" must be a string";
        return out;
    }
    return Checked(it->get<std::string>(), where);
}

}  // namespace mf
