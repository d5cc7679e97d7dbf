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

constexpr const char* MEDIA_SUFFIX = ".media";

// A name no other load (of this game or another running beside it) uses.
std::filesystem::path NewMediaPath(const std::filesystem::path& folder) {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    char name[32];
    std::snprintf(name, sizeof name, "ad-%016llx", static_cast<unsigned long long>(random()));
    return folder / (std::string(name) + MEDIA_SUFFIX);
}

VastFetchResult FetchDocument(const std::string& url, const VastLoadSettings& settings, const VastMacroValues& macros) {
    HttpResponse response =
        PerformHttpRequest(RequestFor(ReplaceVastMacros(url, FreshMacros(macros)), settings, VAST_MAX_DOCUMENT_BYTES));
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
        values.ErrorCode = code;
        pinger.Fire(ReplaceVastMacros(url, values));
    }
}

// What a media request that did not bring the file means in VAST's words; None when it did.
VastError MediaError(const HttpResponse& media, std::string& why) {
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
    values.CacheBuster = std::uniform_int_distribution<unsigned>(0, 99999999u)(random);
    values.UnixMillis =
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

VastMediaDownload::~VastMediaDownload() {
    std::error_code ec;
    std::filesystem::remove(_path, ec);
}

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
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        std::error_code fileError;
        if (entry.path().extension() == MEDIA_SUFFIX && entry.last_write_time(fileError) < cutoff && !fileError)
            std::filesystem::remove(entry.path(), fileError);
    }
}

VastLoadOutcome LoadVastAd(const std::string& tagUrl, const VastLoadSettings& settings, const VastMacroValues& macros,
                           VastPinger& pinger) {
    VastResolveOptions options;
    options.WindowWidth = settings.WindowWidth;
    options.WindowHeight = settings.WindowHeight;
    options.AllowVideo = settings.AllowVideo;
    options.MaxMediaBytes = settings.MaxMediaBytes;
    VastResolveResult resolved = ResolveVast(
        tagUrl, [&](const std::string& url) { return FetchDocument(url, settings, macros); }, options);
    // A load the game stopped at quit reports nothing: its failures are the game's, not the ad's.
    const bool cancelled = settings.Cancel && settings.Cancel->load();
    if (!cancelled)
        for (const VastPing& ping : resolved.ErrorPings) FireErrors({ping.Url}, ping.Code, macros, pinger);
    if (!resolved.Found || cancelled) {
        VastLoadOutcome out = Failed(resolved.Error, resolved.Message);
        out.Cancelled = cancelled;
        return out;
    }

    VastLoadOutcome out;
    out.Ad.Ad = std::move(resolved.Ad);
    out.Ad.Creative = std::move(resolved.Creative);
    const VastAd& ad = out.Ad.Ad;
    const VastCreative& creative = out.Ad.Creative;
    const bool video = creative.Medium == VastCreative::Kind::Video;
    VastMacroValues mediaMacros = macros;
    mediaMacros.AssetUri = creative.Url;
    mediaMacros.MediaMime = creative.MimeType;

    // A video goes to a file, so a long one never sits in memory; a picture is decoded from memory.
    HttpRequest request = RequestFor(creative.Url, settings, video ? settings.MaxMediaBytes : settings.MaxImageBytes);
    std::string why;
    if (video) {
        const std::filesystem::path folder = VastMediaFolder(settings);
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        request.BodyFile = NewMediaPath(folder);
    }
    HttpResponse media = PerformHttpRequest(request);
    if (media.Failure == HttpFailure::Cancelled) {
        VastLoadOutcome stopped = Failed(VastError::None, "cancelled");
        stopped.Cancelled = true;
        return stopped;
    }
    // Held from here, so the file goes whatever becomes of the load.
    if (video && media.Answered()) out.Ad.MediaFile = std::make_shared<VastMediaDownload>(request.BodyFile);
    if (media.Failure == HttpFailure::File) {
        why = "the media folder " + request.BodyFile.parent_path().string() + " cannot be written";
        return Failed(VastError::Undefined, why);
    }
    const VastError mediaError = MediaError(media, why);
    if (mediaError != VastError::None) {
        FireErrors(ad.Errors, mediaError, mediaMacros, pinger);
        return Failed(mediaError, why + " (" + creative.Url + ")");
    }

    if (video) {
        auto decoder = std::make_shared<VideoDecoder>();
        std::string error;
        if (!decoder->Open(out.Ad.MediaFile->Path(), error)) {
            FireErrors(ad.Errors, VastError::ProblemDisplaying, mediaMacros, pinger);
            return Failed(VastError::ProblemDisplaying, "video " + creative.Url + ": " + error);
        }
        out.Ad.Width = decoder->Width();
        out.Ad.Height = decoder->Height();
        out.Ad.Seconds = ad.Duration > 0 ? ad.Duration : static_cast<float>(decoder->Duration());
        out.Ad.Video = std::move(decoder);
    } else {
        const std::vector<uint8_t> bytes(media.Body.begin(), media.Body.end());
        std::string error;
        if (!DecodeAdImage(bytes, out.Ad.Width, out.Ad.Height, out.Ad.Rgba, error)) {
            FireErrors(ad.Errors, VastError::ProblemDisplaying, mediaMacros, pinger);
            return Failed(VastError::ProblemDisplaying, "image " + creative.Url + ": " + error);
        }
        out.Ad.Seconds = ad.Duration > 0 ? ad.Duration : settings.DefaultImageSeconds;
    }
    if (out.Ad.Seconds <= 0) out.Ad.Seconds = settings.DefaultImageSeconds;
    out.Loaded = true;
    return out;
}

}  // namespace mf
