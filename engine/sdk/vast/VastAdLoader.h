// Loading one ad from an ad server, on a worker thread: the tag's document and its wrappers over
// HTTP(S), the creative's media file downloaded in full (so showing never waits on the network) into
// a file of the media folder, images decoded, videos opened to make sure they play. What failed fires
// its error pixels. Where there are no threads (the browser) the same load is a task the frame loop
// polls: its requests never wait, and the media file stays in memory, where the browser's video
// element plays it from.
//
// A video file may be at most MaxMediaBytes: 32 MiB holds 30 s of 1080p H.264 at 8 Mbit/s, more than
// the heaviest rendition a phone interstitial or rewarded ad is served in (the game picks the file
// closest to its window), while a server that never stops sending fills neither memory nor the disk.
// A file that says (fileSize) it is larger is passed over when choosing; one that turns out larger is
// VAST's 405 (found, but it cannot be shown).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Platform.h"
#include "engine/sdk/vast/VastMacros.h"
#include "engine/sdk/vast/VastResolver.h"

namespace mf {

class HttpExchange;
struct HttpRequest;
struct HttpResponse;
class VastPinger;
class VideoDecoder;

struct VastLoadSettings {
    std::chrono::milliseconds ConnectTimeout{3000};
    std::chrono::milliseconds TotalTimeout{8000};  // each document and each media file
    int MaxRedirects = 5;
    size_t MaxMediaBytes = 32 * 1024 * 1024;  // a video file
    size_t MaxImageBytes = 8 * 1024 * 1024;   // a picture, decoded from memory
    // Where video files go while their ad lives; empty: a folder in the system's temporary folder.
    std::filesystem::path MediaFolder;
    // When it turns true, every request of the load stops and the load fails without error pixels.
    const std::atomic<bool>* Cancel = nullptr;
    int WindowWidth = 1280;
    int WindowHeight = 720;
    bool AllowVideo = true;
    std::string CaFile;  // extra CA bundle (local HTTPS test servers); empty: the system's
    // How long an image is shown when the ad has no linear Duration.
    float DefaultImageSeconds = 15;
    // The load is a task polled by the frame loop (VastLoadTask), with the media file in memory.
    bool Polled = !PLATFORM_THREADS;
};

// A downloaded media file, removed from the media folder when its last holder lets go.
class VastMediaDownload {
public:
    explicit VastMediaDownload(std::filesystem::path path) : _path(std::move(path)) {}
    ~VastMediaDownload();
    VastMediaDownload(const VastMediaDownload&) = delete;
    VastMediaDownload& operator=(const VastMediaDownload&) = delete;
    const std::filesystem::path& Path() const { return _path; }

private:
    std::filesystem::path _path;
};

struct VastLoadedAd {
    VastAd Ad;  // with the wrappers' pings merged in
    VastCreative Creative;
    float Seconds = 0;  // how long the creative runs: the linear Duration, else the video's length
    // Image creatives: 8-bit RGBA, bottom row first.
    int Width = 0;
    int Height = 0;
    std::vector<uint8_t> Rgba;
    // Video creatives: the downloaded file, and the decoder opened on it and ready to start.
    std::shared_ptr<const VastMediaDownload> MediaFile;
    std::shared_ptr<VideoDecoder> Video;
};

struct VastLoadOutcome {
    bool Loaded = false;
    bool Cancelled = false;             // the settings' cancel flag stopped it
    VastError Error = VastError::None;  // None with !loaded: the server had no ad (no fill)
    std::string Message;
    VastLoadedAd Ad;
};

// One load, a step at a time: the documents (the resolver runs again from the start with the documents
// fetched so far each time one more comes in, so it never waits inside), the error pixels, the media
// file, the decoder's opening. With settings.Polled each Poll() starts or looks at a request and
// returns at once; without, each Poll() does a step and waits for it, so a worker thread runs the task
// to its end in a loop.
class VastLoadTask {
public:
    // `macros` carries consent ([GDPRCONSENT], [LIMITADTRACKING]); the cache buster and time stamp are
    // made fresh for each request. Error pixels go to `pinger`, which must outlive the task.
    VastLoadTask(std::string tagUrl, VastLoadSettings settings, VastMacroValues macros, VastPinger& pinger);
    ~VastLoadTask();
    VastLoadTask(const VastLoadTask&) = delete;
    VastLoadTask& operator=(const VastLoadTask&) = delete;

    // True once the load is over; Outcome() then says what came of it.
    bool Poll();
    VastLoadOutcome& Outcome() { return _out; }

private:
    enum class Step { Resolve, Document, Media, Video, Done };

    // Starts `request` (polled) or runs it to its end; Answered() and Response() then tell.
    void Send(HttpRequest request);
    bool Answered();
    const HttpResponse& Response() const;
    void DropRequest();
    bool ShowsVideo() const;
    void Resolve();
    void StartMedia();
    void TakeMedia();
    void TakeVideo();
    void Loaded();
    void Finish(VastLoadOutcome outcome);

    std::string _tagUrl;
    VastLoadSettings _settings;
    VastMacroValues _macros;
    VastMacroValues _mediaMacros;
    VastPinger& _pinger;
    Step _step = Step::Resolve;
    std::vector<VastFetchResult> _documents;  // what each request of the resolver got, in order
    std::unique_ptr<HttpExchange> _exchange;
    std::unique_ptr<HttpResponse> _response;
    std::filesystem::path _mediaPath;
    std::shared_ptr<VideoDecoder> _decoder;
    VastLoadOutcome _out;
};

// The whole load on the calling thread (a worker's), waiting for each request.
VastLoadOutcome LoadVastAd(const std::string& tagUrl, const VastLoadSettings& settings, const VastMacroValues& macros,
                           VastPinger& pinger);

// Removes what earlier runs left in the media folder (a game that was killed while an ad was loaded):
// media files more than an hour old.
void ClearVastMediaFolder(const std::filesystem::path& folder);
// The media folder the settings name, or the default one.
std::filesystem::path VastMediaFolder(const VastLoadSettings& settings);

// Fills in a fresh [CACHEBUSTING] and [TIMESTAMP] for a URL requested now.
VastMacroValues FreshMacros(const VastMacroValues& base);

// Decodes a PNG or JPEG into RGBA, bottom row first. False (with `error`) when it is not one, or
// larger than 4096 pixels a side.
bool DecodeAdImage(const std::vector<uint8_t>& file, int& width, int& height, std::vector<uint8_t>& rgba,
                   std::string& error);

}  // namespace mf
