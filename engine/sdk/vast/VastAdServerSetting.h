// Where the ad-server provider finds its ad server: the command line (--ad-server URL) over the
// "ad_server" entry of the ads settings file (ads.json beside the save):
//
//     {"ad_server": "https://ads.example.com/vast?unit={unit}"}
//
// Neither: the game uses the built-in house network. A value that is not an http(s) URL, or a
// settings file that cannot be read, is reported (naming the file) and leaves the house network on.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace mf {

struct VastAdServerSetting {
    std::string Url;      // empty: no ad server, the house network
    std::string Source;   // "command line" or the settings file's path
    std::string Problem;  // why a value given was not used
};

VastAdServerSetting ResolveAdServerSetting(const std::optional<std::string>& commandLine,
                                           const std::filesystem::path& settingsFile);

}  // namespace mf
