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

constexpr int MAX_IMAGE_SIDE = 4096;

HttpRequest RequestFor(const std::string& url, const VastLoadSettings& settings, size_t maxBytes) {
    HttpRequest request;
    request.url = url;
    request.connectTimeout = settings.connectTimeout;
    request.totalTimeout = settings.totalTimeout;
    request.maxRedirects = settings.maxRedirects;
    request.maxBodyBytes = maxBytes;
    request.caFile = settings.caFile;
    return request;
}

VastFetchResult FetchDocument(const std::string& url, const VastLoadSettings& settings, const VastMacroValues& macros) {
    HttpResponse response =
        PerformHttpRequest(RequestFor(ReplaceVastMacros(url, FreshMacros(macros)), settings, VAST_MAX_DOCUMENT_BYTES));
    VastFetchResult out;
    out.httpStatus = response.status;
    switch (response.failure) {
        case HttpFailure::None: break;
        case HttpFailure::Timeout: out.status = VastFetchResult::Status::Timeout; return out;
        case HttpFailure::BodyTooLarge: out.status = VastFetchResult::Status::TooLarge; return out;
        case HttpFailure::BadUrl: out.status = VastFetchResult::Status::Refused; return out;
        default: out.status = VastFetchResult::Status::Failed; return out;
    }
    if (response.status == 204) {
        out.status = VastFetchResult::Status::NoContent;
    } else if (response.status >= 200 && response.status < 300) {
        out.status = VastFetchResult::Status::Ok;
        out.body = std::move(response.body);
    } else {
        out.status = VastFetchResult::Status::HttpError;
    }
    return out;
}

void FireErrors(const std::vector<std::string>& urls, VastError code, const VastMacroValues& macros,
                VastPinger& pinger) {
    for (const std::string& url : urls) {
        VastMacroValues values = FreshMacros(macros);
        values.errorCode = code;
        pinger.Fire(ReplaceVastMacros(url, values));
    }
}

VastLoadOutcome Failed(VastError code, std::string message) {
    VastLoadOutcome out;
    out.error = code;
    out.message = std::move(message);
    return out;
}

}  // namespace

VastMacroValues FreshMacros(const VastMacroValues& base) {
    static thread_local std::mt19937 random{std::random_device{}()};
    VastMacroValues values = base;
    values.cacheBuster = std::uniform_int_distribution<unsigned>(0, 99999999u)(random);
    values.unixMillis =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    return values;
}

bool DecodeAdImage(const std::vector<uint8_t>& file, int& width, int& height, std::vector<uint8_t>& rgba,
                   std::string& error) {
    int w = 0, h = 0, channels = 0;
    if (file.empty() || file.size() > static_cast<size_t>(INT32_MAX) ||
        !stbi_info_from_memory(file.data(), static_cast<int>(file.size()), &w, &h, &channels)) {
        error = "not a PNG or JPEG image";
        return false;
    }
    if (w <= 0 || h <= 0 || w > MAX_IMAGE_SIDE || h > MAX_IMAGE_SIDE) {
        error = "image size " + std::to_string(w) + "x" + std::to_string(h) + " out of range";
        return false;
    }
    unsigned char* pixels = stbi_load_from_memory(file.data(), static_cast<int>(file.size()), &w, &h, &channels, 4);
    if (!pixels) {
        error = std::string("image does not decode: ") + stbi_failure_reason();
        return false;
    }
    width = w;
    height = h;
    rgba.resize(static_cast<size_t>(w) * h * 4);
    size_t row = static_cast<size_t>(w) * 4;
    for (int y = 0; y < h; ++y) std::memcpy(rgba.data() + (h - 1 - y) * row, pixels + y * row, row);
    stbi_image_free(pixels);
    return true;
}

VastLoadOutcome LoadVastAd(const std::string& tagUrl, const VastLoadSettings& settings, const VastMacroValues& macros,
                           VastPinger& pinger) {
    VastResolveOptions options;
    options.windowWidth = settings.windowWidth;
    options.windowHeight = settings.windowHeight;
    options.allowVideo = settings.allowVideo;
    VastResolveResult resolved = ResolveVast(
        tagUrl, [&](const std::string& url) { return FetchDocument(url, settings, macros); }, options);
    for (const VastPing& ping : resolved.errorPings) FireErrors({ping.url}, ping.code, macros, pinger);
    if (!resolved.found) return Failed(resolved.error, resolved.message);

    VastLoadOutcome out;
    out.ad.ad = std::move(resolved.ad);
    out.ad.creative = std::move(resolved.creative);
    const VastAd& ad = out.ad.ad;
    const VastCreative& creative = out.ad.creative;
    bool video = creative.kind == VastCreative::Kind::Video;

    HttpResponse media = PerformHttpRequest(RequestFor(creative.url, settings, settings.maxMediaBytes));
    VastError mediaError = VastError::None;
    std::string why;
    if (media.failure == HttpFailure::Timeout) {
        mediaError = VastError::MediaTimeout;
        why = "media file timed out";
    } else if (media.failure == HttpFailure::BodyTooLarge) {
        mediaError = VastError::ProblemDisplaying;
        why = "media file larger than the cap";
    } else if (!media.Answered()) {
        mediaError = VastError::FileNotFound;
        why = std::string("media file unavailable: ") + std::string(HttpFailureName(media.failure));
    } else if (!media.Succeeded()) {
        mediaError = VastError::FileNotFound;
        why = "media file answered HTTP " + std::to_string(media.status);
    }
    if (mediaError != VastError::None) {
        FireErrors(ad.errors, mediaError, macros, pinger);
        return Failed(mediaError, why + " (" + creative.url + ")");
    }

    auto bytes = std::make_shared<std::vector<uint8_t>>(media.body.begin(), media.body.end());
    media.body.clear();
    media.body.shrink_to_fit();
    if (video) {
        auto decoder = std::make_shared<VideoDecoder>();
        std::string error;
        if (!decoder->Open(bytes, error)) {
            FireErrors(ad.errors, VastError::ProblemDisplaying, macros, pinger);
            return Failed(VastError::ProblemDisplaying, "video " + creative.url + ": " + error);
        }
        out.ad.width = decoder->Width();
        out.ad.height = decoder->Height();
        out.ad.seconds = ad.duration > 0 ? ad.duration : static_cast<float>(decoder->Duration());
        out.ad.video = std::move(decoder);
    } else {
        std::string error;
        if (!DecodeAdImage(*bytes, out.ad.width, out.ad.height, out.ad.rgba, error)) {
            FireErrors(ad.errors, VastError::ProblemDisplaying, macros, pinger);
            return Failed(VastError::ProblemDisplaying, "image " + creative.url + ": " + error);
        }
        out.ad.seconds = ad.duration > 0 ? ad.duration : settings.defaultImageSeconds;
    }
    if (out.ad.seconds <= 0) out.ad.seconds = settings.defaultImageSeconds;
    out.loaded = true;
    return out;
}

}  // namespace mf
