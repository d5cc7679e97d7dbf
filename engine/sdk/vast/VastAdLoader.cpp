/*
 * Turns an ad tag URL into an ad held fully in memory. LoadVastAd gives ResolveVast a callback
 * that fetches the documents it asks for, fires the error pings that come back, then downloads the
 * chosen creative and either opens it in a VideoDecoder or decodes it to pixels. A stage that
 * fails ends the load with Loaded false, after the error URLs have gone to the pinger. Calls block
 * until the HTTP requests and the decoding are done, and loads share no state here except the
 * per-thread random generator in FreshMacros.
 */
#include "engine/sdk/vast/VastAdLoader.h"

#include <stb_image.h>
#include <chrono>
#include <cstring>
#include <random>

#include "engine/net/HttpClient.h"
#include "engine/sdk/vast/VastParser.h"
#include "engine/sdk/vast/VastPinger.h"
#include "engine/sdk/vast/VideoDecoder.h"

namespace mf {

namespace {

// Compared with the size in the image's header before any pixels are decoded, so the RGBA buffer
// is at most 4096 x 4096 x 4 bytes, 64 MiB.
constexpr int MAX_IMAGE_SIDE = 4096;

// Documents and media files share the timeouts, redirect limit and CA file; only the body cap
// differs, VAST_MAX_DOCUMENT_BYTES for the first and MaxMediaBytes for the second.
HttpRequest RequestFor(const std::string& url, const VastLoadSettings& settings, size_t maxBytes) {
    HttpRequest request;
    request.Url = url;
    request.ConnectTimeout = settings.ConnectTimeout;
    request.TotalTimeout = settings.TotalTimeout;
    request.MaxRedirects = settings.MaxRedirects;
    request.MaxBodyBytes = maxBytes;
    request.CaFile = settings.CaFile;
    return request;
}

VastFetchResult FetchDocument(const std::string& url, const VastLoadSettings& settings, const VastMacroValues& macros) {
    HttpResponse response =
        PerformHttpRequest(RequestFor(ReplaceVastMacros(url, FreshMacros(macros)), settings, VAST_MAX_DOCUMENT_BYTES));
    VastFetchResult out;
    out.HttpStatus = response.Status;
    // Transport failures are settled before the status code is judged, so a timed-out or cut-off
    // answer cannot pass as Ok on the strength of a 200.
    switch (response.Failure) {
        case HttpFailure::None: break;
        case HttpFailure::Timeout: out.Outcome = VastFetchResult::Status::Timeout; return out;
        case HttpFailure::BodyTooLarge: out.Outcome = VastFetchResult::Status::TooLarge; return out;
        case HttpFailure::BadUrl: out.Outcome = VastFetchResult::Status::Refused; return out;
        default: out.Outcome = VastFetchResult::Status::Failed; return out;
    }
    // 204 has to be tested before the 2xx range, which includes it; otherwise "no ad" would reach
    // the resolver as Ok with an empty document.
    if (response.Status == 204) {
        out.Outcome = VastFetchResult::Status::NoContent;
    } else if (response.Status >= 200 && response.Status < 300) {
        out.Outcome = VastFetchResult::Status::Ok;
        out.Body = std::move(response.Body);
    } else {
        out.Outcome = VastFetchResult::Status::HttpError;
    }
    return out;
}

void FireErrors(const std::vector<std::string>& urls, VastError code, const VastMacroValues& macros,
                VastPinger& pinger) {
    for (const std::string& url : urls) {
        VastMacroValues values = FreshMacros(macros);
        // Set on the copy, so the caller's macros stay free of an error code and other URLs built
        // from them leave [ERRORCODE] empty.
        values.ErrorCode = code;
        pinger.Fire(ReplaceVastMacros(url, values));
    }
}

VastLoadOutcome Failed(VastError code, std::string message) {
    VastLoadOutcome out;
    out.Error = code;
    out.Message = std::move(message);
    return out;
}

}  // namespace

VastMacroValues FreshMacros(const VastMacroValues& base) {
    // One generator per thread, seeded on first use: loads run on a worker while a showing fires
    // its pings from the main thread, and std::mt19937 must not be used from two threads without a
    // lock.
    static thread_local std::mt19937 random{std::random_device{}()};
    VastMacroValues values = base;
    // The range is what fits the eight digits [CACHEBUSTING] is written with, so 42 goes out as
    // 00000042.
    values.CacheBuster = std::uniform_int_distribution<unsigned>(0, 99999999u)(random);
    values.UnixMillis =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    return values;
}

bool DecodeAdImage(const std::vector<uint8_t>& file, int& width, int& height, std::vector<uint8_t>& rgba,
                   std::string& error) {
    int w = 0, h = 0, channels = 0;
    // stb_image takes the length as an int, so larger files are refused before the cast.
    // stbi_info_from_memory reads only the header, which lets the size check below run before
    // memory is spent on pixels.
    if (file.empty() || file.size() > static_cast<size_t>(INT32_MAX) ||
        !stbi_info_from_memory(file.data(), static_cast<int>(file.size()), &w, &h, &channels)) {
        error = "not a PNG or JPEG image";
        return false;
    }
    if (w <= 0 || h <= 0 || w > MAX_IMAGE_SIDE || h > MAX_IMAGE_SIDE) {
        error = "image size " + std::to_string(w) + "x" + std::to_string(h) + " out of range";
        return false;
    }
    // The final 4 makes stb_image return RGBA whatever the file holds; `channels` still receives
    // the file's own count and is not used for the buffer size.
    unsigned char* pixels = stbi_load_from_memory(file.data(), static_cast<int>(file.size()), &w, &h, &channels, 4);
    if (!pixels) {
        error = std::string("image does not decode: ") + stbi_failure_reason();
        return false;
    }
    width = w;
    height = h;
    rgba.resize(static_cast<size_t>(w) * h * 4);
    size_t row = static_cast<size_t>(w) * 4;
    // stb_image returns the top row first, so rows are copied in reverse: with h = 3, source row 0
    // lands in row 2 and row 2 in row 0.
    for (int y = 0; y < h; ++y) std::memcpy(rgba.data() + (h - 1 - y) * row, pixels + y * row, row);
    stbi_image_free(pixels);
    return true;
}

VastLoadOutcome LoadVastAd(const std::string& tagUrl, const VastLoadSettings& settings, const VastMacroValues& macros,
                           VastPinger& pinger) {
    VastResolveOptions options;
    options.WindowWidth = settings.WindowWidth;
    options.WindowHeight = settings.WindowHeight;
    options.AllowVideo = settings.AllowVideo;
    VastResolveResult resolved = ResolveVast(
        tagUrl, [&](const std::string& url) { return FetchDocument(url, settings, macros); }, options);
    // Runs before the Found check because resolving can report errors and still end with a usable
    // ad. Each ping carries its own code.
    for (const VastPing& ping : resolved.ErrorPings) FireErrors({ping.Url}, ping.Code, macros, pinger);
    if (!resolved.Found) return Failed(resolved.Error, resolved.Message);

    VastLoadOutcome out;
    out.Ad.Ad = std::move(resolved.Ad);
    out.Ad.Creative = std::move(resolved.Creative);
    // Bound to `out`, not to `resolved`, whose ad and creative have just been moved away.
    const VastAd& ad = out.Ad.Ad;
    const VastCreative& creative = out.Ad.Creative;
    bool video = creative.Medium == VastCreative::Kind::Video;

    HttpResponse media = PerformHttpRequest(RequestFor(creative.Url, settings, settings.MaxMediaBytes));
    VastError mediaError = VastError::None;
    std::string why;
    // Timeout and BodyTooLarge come before the general Answered() test so that they keep their own
    // error codes; the remaining transport failures and non-success statuses become FileNotFound.
    if (media.Failure == HttpFailure::Timeout) {
        mediaError = VastError::MediaTimeout;
        why = "media file timed out";
    } else if (media.Failure == HttpFailure::BodyTooLarge) {
        mediaError = VastError::ProblemDisplaying;
        why = "media file larger than the cap";
    } else if (!media.Answered()) {
        mediaError = VastError::FileNotFound;
        why = std::string("media file unavailable: ") + std::string(HttpFailureName(media.Failure));
    } else if (!media.Succeeded()) {
        mediaError = VastError::FileNotFound;
        why = "media file answered HTTP " + std::to_string(media.Status);
    }
    if (mediaError != VastError::None) {
        FireErrors(ad.Errors, mediaError, macros, pinger);
        return Failed(mediaError, why + " (" + creative.Url + ")");
    }

    auto bytes = std::make_shared<std::vector<uint8_t>>(media.Body.begin(), media.Body.end());
    // clear() alone keeps the string's capacity. Releasing it too means a file near the 50 MiB
    // default cap is not held twice while it is decoded.
    media.Body.clear();
    media.Body.shrink_to_fit();
    if (video) {
        auto decoder = std::make_shared<VideoDecoder>();
        std::string error;
        if (!decoder->Open(bytes, error)) {
            FireErrors(ad.Errors, VastError::ProblemDisplaying, macros, pinger);
            return Failed(VastError::ProblemDisplaying, "video " + creative.Url + ": " + error);
        }
        out.Ad.Width = decoder->Width();
        out.Ad.Height = decoder->Height();
        // The document's Duration wins over the file's length: with 15 in the document and 14.8 in
        // the file, the ad runs for 15 seconds.
        out.Ad.Seconds = ad.Duration > 0 ? ad.Duration : static_cast<float>(decoder->Duration());
        out.Ad.Video = std::move(decoder);
    } else {
        std::string error;
        if (!DecodeAdImage(*bytes, out.Ad.Width, out.Ad.Height, out.Ad.Rgba, error)) {
            FireErrors(ad.Errors, VastError::ProblemDisplaying, macros, pinger);
            return Failed(VastError::ProblemDisplaying, "image " + creative.Url + ": " + error);
        }
        out.Ad.Seconds = ad.Duration > 0 ? ad.Duration : settings.DefaultImageSeconds;
    }
    // Catches a video with no Duration whose decoder reports no length either. The provider
    // derives close and reward times from Seconds, so zero would make both due at once.
    if (out.Ad.Seconds <= 0) out.Ad.Seconds = settings.DefaultImageSeconds;
    out.Loaded = true;
    return out;
}

}  // namespace mf
