// Loading one ad from an ad server, on a worker thread: the tag's document and its wrappers over
// HTTP(S), the creative's media file downloaded in full (so showing never waits on the network),
// images decoded, videos opened to make sure they play. What failed fires its error pixels.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/sdk/vast/VastMacros.h"
#include "engine/sdk/vast/VastResolver.h"

namespace mf {

class VastPinger;
class VideoDecoder;

struct VastLoadSettings {
    std::chrono::milliseconds ConnectTimeout{3000};
    std::chrono::milliseconds TotalTimeout{8000};  // each document and each media file
    int MaxRedirects = 5;
    size_t MaxMediaBytes = 50 * 1024 * 1024;
    int WindowWidth = 1280;
    int WindowHeight = 720;
    bool AllowVideo = true;
    std::string CaFile;  // extra CA bundle (local HTTPS test servers); empty: the system's
    // How long an image is shown when the ad has no linear Duration.
    float DefaultImageSeconds = 15;
};

struct VastLoadedAd {
    VastAd Ad;  // with the wrappers' pings merged in
    VastCreative Creative;
    float Seconds = 0;  // how long the creative runs: the linear Duration, else the video's length
    // Image creatives: 8-bit RGBA, bottom row first.
    int Width = 0;
    int Height = 0;
    std::vector<uint8_t> Rgba;
    // Video creatives: the decoder, opened on the downloaded file and ready to start.
    std::shared_ptr<VideoDecoder> Video;
};

struct VastLoadOutcome {
    bool Loaded = false;
    VastError Error = VastError::None;  // None with !loaded: the server had no ad (no fill)
    std::string Message;
    VastLoadedAd Ad;
};

// `macros` carries consent ([GDPRCONSENT], [LIMITADTRACKING]); the cache buster and time stamp are
// made fresh for each request. Error pixels go to `pinger`.
VastLoadOutcome LoadVastAd(const std::string& tagUrl, const VastLoadSettings& settings, const VastMacroValues& macros,
                           VastPinger& pinger);

// Fills in a fresh [CACHEBUSTING] and [TIMESTAMP] for a URL requested now.
VastMacroValues FreshMacros(const VastMacroValues& base);

// Decodes a PNG or JPEG into RGBA, bottom row first. False (with `error`) when it is not one, or
// larger than 4096 pixels a side.
bool DecodeAdImage(const std::vector<uint8_t>& file, int& width, int& height, std::vector<uint8_t>& rgba,
                   std::string& error);

}  // namespace mf
