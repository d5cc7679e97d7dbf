/*
 * Loads one ad from its tag URL as a small state machine that Poll() moves on: resolve the VAST
 * documents, fetch the chosen creative, then decode the picture or wait for the video to open.
 * Resolving starts over after each document that arrives, replaying those already fetched. The
 * result grows in _out; Finish() replaces it with a failure, and Loaded() completes it. Polled and
 * blocking loads share all the steps and differ mainly in Send(), which either leaves an exchange
 * running or returns with the response.
 */
#include "engine/sdk/vast/VastAdLoader.h"

#include <stb_image.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>

#include "engine/net/HttpClient.h"
#include "engine/sdk/vast/VastParser.h"
#include "engine/sdk/vast/VastPinger.h"
#include "engine/sdk/vast/VideoDecoder.h"

namespace mf {

namespace {

// Bounds the decoded size: 4096 x 4096 pixels of 4 bytes are 64 MiB.
constexpr int MAX_IMAGE_SIDE = 4096;

HttpRequest RequestFor(const std::string& url, const VastLoadSettings& settings, size_t maxBytes) {
    HttpRequest request;
    request.Url = url;
    request.ConnectTimeout = settings.ConnectTimeout;
    request.TotalTimeout = settings.TotalTimeout;
    request.MaxRedirects = settings.MaxRedirects;
    request.MaxBodyBytes = maxBytes;
    request.CaFile = settings.CaFile;
    request.Cancel = settings.Cancel;
    return request;
}

// NewMediaPath writes this ending and ClearVastMediaFolder looks for it; the two must agree or
// leftovers stay on disk.
constexpr const char* MEDIA_SUFFIX = ".media";

// A name no other load (of this game or another running beside it) uses.
std::filesystem::path NewMediaPath(const std::filesystem::path& folder) {
    // One generator per thread, so loads on several threads share no state and need no lock.
    static thread_local std::mt19937_64 random{std::random_device{}()};
    char name[32];
    std::snprintf(name, sizeof name, "ad-%016llx", static_cast<unsigned long long>(random()));
    return folder / (std::string(name) + MEDIA_SUFFIX);
}

// What a document request came to, in the resolver's words.
VastFetchResult FetchResultOf(const HttpResponse& response) {
    VastFetchResult out;
    out.HttpStatus = response.Status;
    switch (response.Failure) {
        case HttpFailure::None: break;
        case HttpFailure::Timeout: out.Outcome = VastFetchResult::Status::Timeout; return out;
        case HttpFailure::BodyTooLarge: out.Outcome = VastFetchResult::Status::TooLarge; return out;
        case HttpFailure::BadUrl: out.Outcome = VastFetchResult::Status::Refused; return out;
        case HttpFailure::Cancelled: out.Outcome = VastFetchResult::Status::Cancelled; return out;
        default: out.Outcome = VastFetchResult::Status::Failed; return out;
    }
    // 204 must be tested before the 2xx range that contains it, or an empty answer would pass as a
    // document.
    if (response.Status == 204) {
        out.Outcome = VastFetchResult::Status::NoContent;
    } else if (response.Status >= 200 && response.Status < 300) {
        out.Outcome = VastFetchResult::Status::Ok;
        out.Body = response.Body;
    } else {
        out.Outcome = VastFetchResult::Status::HttpError;
    }
    return out;
}

void FireErrors(const std::vector<std::string>& urls, VastError code, const VastMacroValues& macros,
                VastPinger& pinger) {
    for (const std::string& url : urls) {
        // Each URL gets its own cache buster and time, so two pings of one failure do not carry
        // the same copied values.
        VastMacroValues values = FreshMacros(macros);
        values.ErrorCode = code;
        pinger.Fire(ReplaceVastMacros(url, values));
    }
}

// What a media request that did not bring the file means in VAST's words; None when it did.
VastError MediaError(const HttpResponse& media, std::string& why) {
    // Timeout and size are looked at before the general checks, so they keep their own error codes
    // instead of ending as FileNotFound. `why` is written only on failure.
    if (media.Failure == HttpFailure::Timeout) {
        why = "media file timed out";
        return VastError::MediaTimeout;
    }
    if (media.Failure == HttpFailure::BodyTooLarge) {
        why = "media file larger than the cap";
        return VastError::ProblemDisplaying;
    }
    if (!media.Answered()) {
        why = std::string("media file unavailable: ") + std::string(HttpFailureName(media.Failure));
        return VastError::FileNotFound;
    }
    if (!media.Succeeded()) {
        why = "media file answered HTTP " + std::to_string(media.Status);
        return VastError::FileNotFound;
    }
    return VastError::None;
}

VastLoadOutcome Failed(VastError code, std::string message) {
    VastLoadOutcome out;
    out.Error = code;
    out.Message = std::move(message);
    return out;
}

}  // namespace

VastMacroValues FreshMacros(const VastMacroValues& base) {
    static thread_local std::mt19937 random{std::random_device{}()};
    VastMacroValues values = base;
    // At most eight digits. The other values are kept as they are in `base`, which is not changed.
    values.CacheBuster = std::uniform_int_distribution<unsigned>(0, 99999999u)(random);
    values.UnixMillis =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    return values;
}

bool DecodeAdImage(const std::vector<uint8_t>& file, int& width, int& height, std::vector<uint8_t>& rgba,
                   std::string& error) {
    int w = 0, h = 0, channels = 0;
    // Reads only the header, so the size limits below apply before memory for the pixels is
    // allocated. The length check comes first because stb_image takes an int.
    if (file.empty() || file.size() > static_cast<size_t>(INT32_MAX) ||
        !stbi_info_from_memory(file.data(), static_cast<int>(file.size()), &w, &h, &channels)) {
        error = "not a PNG or JPEG image";
        return false;
    }
    if (w <= 0 || h <= 0 || w > MAX_IMAGE_SIDE || h > MAX_IMAGE_SIDE) {
        error = "image size " + std::to_string(w) + "x" + std::to_string(h) + " out of range";
        return false;
    }
    // The 4 asks for RGBA whatever the file holds; `channels` still reports the file's own number.
    unsigned char* pixels = stbi_load_from_memory(file.data(), static_cast<int>(file.size()), &w, &h, &channels, 4);
    if (!pixels) {
        error = std::string("image does not decode: ") + stbi_failure_reason();
        return false;
    }
    width = w;
    height = h;
    rgba.resize(static_cast<size_t>(w) * h * 4);
    size_t row = static_cast<size_t>(w) * 4;
    // Turns the picture upside down: stb_image puts the top row first, the result has the bottom
    // row first. With h = 3, row 0 goes to 2, row 1 stays and row 2 goes to 0.
    for (int y = 0; y < h; ++y) std::memcpy(rgba.data() + (h - 1 - y) * row, pixels + y * row, row);
    stbi_image_free(pixels);
    return true;
}

// The file lives as long as the last holder of this object. The error_code form keeps a failed
// removal from throwing out of a destructor.
VastMediaDownload::~VastMediaDownload() {
    std::error_code ec;
    std::filesystem::remove(_path, ec);
}

// The configured folder wins; without one it is a subfolder of the system's temp folder, or of the
// working directory when no temp folder is found.
std::filesystem::path VastMediaFolder(const VastLoadSettings& settings) {
    if (!settings.MediaFolder.empty()) return settings.MediaFolder;
    std::error_code ec;
    const std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
    return (ec ? std::filesystem::path(".") : temp) / "mowfield-ad-media";
}

void ClearVastMediaFolder(const std::filesystem::path& folder) {
    // Only files an hour old: another game running beside this one may be loading into the folder now.
    const auto cutoff = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    std::error_code ec;
    // With a missing folder the iterator starts at its end, so there is nothing to do.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        std::error_code fileError;
        // A failed last_write_time returns the earliest possible time, which would look old
        // enough; the check of fileError after it keeps such a file.
        if (entry.path().extension() == MEDIA_SUFFIX && entry.last_write_time(fileError) < cutoff && !fileError)
            std::filesystem::remove(entry.path(), fileError);
    }
}

VastLoadTask::VastLoadTask(std::string tagUrl, VastLoadSettings settings, VastMacroValues macros, VastPinger& pinger)
    : _tagUrl(std::move(tagUrl)), _settings(std::move(settings)), _macros(std::move(macros)), _pinger(pinger) {
    // Nothing may wait where there are no threads.
    if constexpr (!PLATFORM_THREADS) _settings.Polled = true;
}

VastLoadTask::~VastLoadTask() = default;

// Does at most the work that is ready and returns true once the load has ended, well or badly.
// Further calls then change nothing.
bool VastLoadTask::Poll() {
    switch (_step) {
        case Step::Resolve: Resolve(); break;
        case Step::Document:
            if (!Answered()) break;
            // The answer is copied into _documents before the request is dropped, and Resolve()
            // then runs again from the tag with one more document to replay.
            _documents.push_back(FetchResultOf(Response()));
            DropRequest();
            Resolve();
            break;
        case Step::Media:
            if (Answered()) TakeMedia();
            break;
        case Step::Video: TakeVideo(); break;
        case Step::Done: break;
    }
    return _step == Step::Done;
}

void VastLoadTask::Send(HttpRequest request) {
    // On return exactly one of _response (already complete) and _exchange (still to be polled) is
    // set; Answered() and Response() rely on that.
    DropRequest();
#ifndef __EMSCRIPTEN__
    // The browser has no request that waits (engine/core/Platform.h); its loads are always polled.
    if (!_settings.Polled) {
        _response = std::make_unique<HttpResponse>(PerformHttpRequest(request));
        return;
    }
#endif
    _exchange = std::make_unique<HttpExchange>(std::move(request));
}

bool VastLoadTask::Answered() { return _response || (_exchange && _exchange->Poll()); }

// Valid only while a request is held, and the reference ends with DropRequest().
const HttpResponse& VastLoadTask::Response() const { return _response ? *_response : _exchange->Response(); }

void VastLoadTask::DropRequest() {
    _exchange.reset();
    _response.reset();
}

void VastLoadTask::Finish(VastLoadOutcome outcome) {
    // Replaces the whole outcome, so a half-filled ad goes too, and with it the holder that
    // deletes a downloaded media file.
    _out = std::move(outcome);
    DropRequest();
    _decoder.reset();
    _step = Step::Done;
}

void VastLoadTask::Resolve() {
    VastResolveOptions options;
    options.WindowWidth = _settings.WindowWidth;
    options.WindowHeight = _settings.WindowHeight;
    options.AllowVideo = _settings.AllowVideo;
    options.MaxMediaBytes = _settings.MaxMediaBytes;
    // The resolver asks for the same documents in the same order each time it runs: the n-th request of
    // this run is the n-th document fetched so far, and the first one not fetched yet is sent now.
    size_t asked = 0;
    std::string waitingFor;
    auto fetch = [&](const std::string& url) {
        // Say the tag's document wraps a second one. Run 1 sends the first and waits; run 2
        // replays document 0 and sends the second; run 3 replays both and can finish.
        if (asked < _documents.size()) return _documents[asked++];
        // One request at a time: a second Send() in this run would drop the one just started.
        if (!waitingFor.empty()) return VastFetchResult{VastFetchResult::Status::Waiting, 0, {}};
        Send(RequestFor(ReplaceVastMacros(url, FreshMacros(_macros)), _settings, VAST_MAX_DOCUMENT_BYTES));
        // A blocking Send() has its answer already, so the resolver gets it at once and the whole
        // chain is followed in one run.
        if (!_settings.Polled) {
            _documents.push_back(FetchResultOf(Response()));
            DropRequest();
            return _documents[asked++];
        }
        waitingFor = url;
        return VastFetchResult{VastFetchResult::Status::Waiting, 0, {}};
    };
    VastResolveResult resolved = ResolveVast(_tagUrl, fetch, options);
    if (resolved.Waiting) {
        _step = Step::Document;
        return;
    }
    // A load the game stopped at quit reports nothing: its failures are the game's, not the ad's.
    const bool cancelled = _settings.Cancel && _settings.Cancel->load();
    if (!cancelled)
        for (const VastPing& ping : resolved.ErrorPings) FireErrors({ping.Url}, ping.Code, _macros, _pinger);
    // A cancelled load ends here even if an ad was found, before any media is requested.
    if (!resolved.Found || cancelled) {
        VastLoadOutcome out = Failed(resolved.Error, resolved.Message);
        out.Cancelled = cancelled;
        Finish(std::move(out));
        return;
    }
    _out.Ad.Ad = std::move(resolved.Ad);
    _out.Ad.Creative = std::move(resolved.Creative);
    StartMedia();
}

bool VastLoadTask::ShowsVideo() const { return _out.Ad.Creative.Medium == VastCreative::Kind::Video; }

void VastLoadTask::StartMedia() {
    const VastCreative& creative = _out.Ad.Creative;
    // Kept for the error pings of the later steps, which can then name the asset that failed.
    _mediaMacros = _macros;
    _mediaMacros.AssetUri = creative.Url;
    _mediaMacros.MediaMime = creative.MimeType;
    // A video goes to a file, so a long one never sits in memory (a polled load keeps it there for the
    // browser's video element); a picture is decoded from memory.
    HttpRequest request =
        RequestFor(creative.Url, _settings, ShowsVideo() ? _settings.MaxMediaBytes : _settings.MaxImageBytes);
    if (ShowsVideo() && !_settings.Polled) {
        const std::filesystem::path folder = VastMediaFolder(_settings);
        std::error_code ec;
        // The error is not looked at here: a folder that cannot be written shows up as
        // HttpFailure::File, which TakeMedia() handles.
        std::filesystem::create_directories(folder, ec);
        request.BodyFile = NewMediaPath(folder);
        // Stays empty for pictures and polled loads, which is how TakeMedia() knows that the body
        // is in memory.
        _mediaPath = request.BodyFile;
    }
    _step = Step::Media;
    Send(std::move(request));
}

void VastLoadTask::TakeMedia() {
    const HttpResponse& media = Response();
    const VastAd& ad = _out.Ad.Ad;
    const VastCreative& creative = _out.Ad.Creative;
    if (media.Failure == HttpFailure::Cancelled) {
        VastLoadOutcome stopped = Failed(VastError::None, "cancelled");
        stopped.Cancelled = true;
        Finish(std::move(stopped));
        return;
    }
    // Held from here, so the file goes whatever becomes of the load.
    if (!_mediaPath.empty() && media.Answered()) _out.Ad.MediaFile = std::make_shared<VastMediaDownload>(_mediaPath);
    // A local disk problem says nothing about the ad, so its error URLs are not fired.
    if (media.Failure == HttpFailure::File) {
        Finish(Failed(VastError::Undefined,
                      "the media folder " + _mediaPath.parent_path().string() + " cannot be written"));
        return;
    }
    std::string why;
    const VastError mediaError = MediaError(media, why);
    if (mediaError != VastError::None) {
        FireErrors(ad.Errors, mediaError, _mediaMacros, _pinger);
        // `creative` refers into _out, which Finish() replaces, so the message has to be built
        // before the call.
        Finish(Failed(mediaError, why + " (" + creative.Url + ")"));
        return;
    }

    if (ShowsVideo()) {
        _decoder = std::make_shared<VideoDecoder>();
        std::string error;
        // Without a file the decoder gets its own shared copy of the body, which lets the response
        // be freed below while the decoder goes on reading.
        const bool opened =
            _out.Ad.MediaFile
                ? _decoder->Open(_out.Ad.MediaFile->Path(), error)
                : _decoder->Open(std::make_shared<const std::vector<uint8_t>>(media.Body.begin(), media.Body.end()),
                                 error);
        // `media` refers to the response freed here and must not be used after this point.
        DropRequest();
        if (!opened) {
            FireErrors(ad.Errors, VastError::ProblemDisplaying, _mediaMacros, _pinger);
            Finish(Failed(VastError::ProblemDisplaying, "video " + creative.Url + ": " + error));
            return;
        }
        _step = Step::Video;
        // Asked at once, so a decoder that is ready now finishes the load within the same Poll().
        TakeVideo();
        return;
    }
    const std::vector<uint8_t> bytes(media.Body.begin(), media.Body.end());
    DropRequest();
    std::string error;
    if (!DecodeAdImage(bytes, _out.Ad.Width, _out.Ad.Height, _out.Ad.Rgba, error)) {
        FireErrors(ad.Errors, VastError::ProblemDisplaying, _mediaMacros, _pinger);
        Finish(Failed(VastError::ProblemDisplaying, "image " + creative.Url + ": " + error));
        return;
    }
    _out.Ad.Seconds = ad.Duration > 0 ? ad.Duration : _settings.DefaultImageSeconds;
    Loaded();
}

void VastLoadTask::TakeVideo() {
    std::string error;
    const VideoOpenState state = _decoder->PollOpen(error);
    // Not ready yet: the step stays Video and the next Poll() asks again.
    if (state == VideoOpenState::Opening) return;
    if (state == VideoOpenState::Failed) {
        FireErrors(_out.Ad.Ad.Errors, VastError::ProblemDisplaying, _mediaMacros, _pinger);
        Finish(Failed(VastError::ProblemDisplaying, "video " + _out.Ad.Creative.Url + ": " + error));
        return;
    }
    _out.Ad.Width = _decoder->Width();
    _out.Ad.Height = _decoder->Height();
    const float duration = _out.Ad.Ad.Duration;
    // The ad's stated duration wins over the file's: 15 stated and 14.8 in the file give 15, 0
    // stated gives 14.8. If both are 0, Loaded() puts in the default.
    _out.Ad.Seconds = duration > 0 ? duration : static_cast<float>(_decoder->Duration());
    // Ownership passes to the ad and _decoder is left empty, so size and duration have to be read
    // before this.
    _out.Ad.Video = std::move(_decoder);
    Loaded();
}

void VastLoadTask::Loaded() {
    if (_out.Ad.Seconds <= 0) _out.Ad.Seconds = _settings.DefaultImageSeconds;
    _out.Loaded = true;
    DropRequest();
    _step = Step::Done;
}

VastLoadOutcome LoadVastAd(const std::string& tagUrl, const VastLoadSettings& settings, const VastMacroValues& macros,
                           VastPinger& pinger) {
    // Works on a copy, so the caller's settings keep their own Polled value.
    VastLoadSettings waiting = settings;
    waiting.Polled = false;
    VastLoadTask task(tagUrl, std::move(waiting), macros, pinger);
    // Each step waits for what it asked for, so every call moves the load on.
    while (!task.Poll()) {}
    return std::move(task.Outcome());
}

}  // namespace mf
