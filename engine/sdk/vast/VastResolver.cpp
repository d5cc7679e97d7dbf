#include "engine/sdk/vast/VastResolver.h"

#include <algorithm>
#include <cstdlib>

#include "engine/sdk/vast/VastParser.h"

namespace mf {

namespace {

void AppendUnique(std::vector<std::string>& to, const std::vector<std::string>& from) {
    for (const std::string& url : from) {
        if (std::find(to.begin(), to.end(), url) == to.end()) to.push_back(url);
    }
}

// The pings of `ad` after those already gathered from the wrappers above it.
VastAd MergePings(const VastAd& outer, const VastAd& ad) {
    VastAd merged = outer;
    AppendUnique(merged.impressions, ad.impressions);
    AppendUnique(merged.errors, ad.errors);
    for (int i = 0; i < VAST_EVENT_COUNT; ++i) AppendUnique(merged.tracking[i], ad.tracking[i]);
    AppendUnique(merged.clickTracking, ad.clickTracking);
    return merged;
}

int SizeDistance(int w, int h, int windowWidth, int windowHeight) {
    // Files without a size sort after every sized one.
    if (w <= 0 || h <= 0) return 1 << 30;
    return std::abs(w - windowWidth) + std::abs(h - windowHeight);
}

class Resolver {
public:
    Resolver(const VastFetch& fetch, const VastResolveOptions& options, VastResolveResult& result)
        : _fetch(fetch), _options(options), _result(result) {}

    // Tries the ads of one document in pod order, then the stand-alone ones.
    bool TryAds(const std::vector<VastAd>& ads, const VastAd& outer, int depth) {
        std::vector<const VastAd*> order;
        for (const VastAd& ad : ads) {
            if (ad.sequence > 0) order.push_back(&ad);
        }
        std::stable_sort(order.begin(), order.end(),
                         [](const VastAd* a, const VastAd* b) { return a->sequence < b->sequence; });
        for (const VastAd& ad : ads) {
            if (ad.sequence <= 0) order.push_back(&ad);
        }
        for (const VastAd* ad : order) {
            if (TryAd(*ad, outer, depth)) return true;
        }
        return false;
    }

private:
    void Fail(const std::vector<std::string>& errors, VastError code, std::string message) {
        for (const std::string& url : errors) {
            bool seen = std::any_of(_result.errorPings.begin(), _result.errorPings.end(),
                                    [&](const VastPing& p) { return p.url == url; });
            if (!seen) _result.errorPings.push_back({url, code});
        }
        _result.error = code;
        _result.message = std::move(message);
    }

    bool TryAd(const VastAd& ad, const VastAd& outer, int depth) {
        VastAd merged = MergePings(outer, ad);
        if (!ad.isWrapper) {
            VastCreative creative = ChooseCreative(ad, _options);
            if (creative.kind == VastCreative::Kind::None) {
                Fail(merged.errors, VastError::NoSupportedMedia, "ad " + ad.id + " has no creative the game can show");
                return false;
            }
            merged.id = ad.id;
            merged.sequence = ad.sequence;
            merged.isWrapper = false;
            merged.adTagUri.clear();
            merged.clickThrough = ad.clickThrough;
            merged.hasLinear = ad.hasLinear;
            merged.duration = ad.duration;
            merged.skipOffset = ad.skipOffset;
            merged.mediaFiles = ad.mediaFiles;
            merged.images = ad.images;
            merged.pricing = ad.pricing;
            if (creative.kind == VastCreative::Kind::Image) {
                std::vector<std::string> clicks = merged.clickTracking;
                AppendUnique(clicks, creative.clickTracking);
                creative.clickTracking = std::move(clicks);
                if (creative.clickThrough.empty()) creative.clickThrough = ad.clickThrough;
            } else {
                creative.clickThrough = ad.clickThrough;
                creative.clickTracking = merged.clickTracking;
            }
            _result.found = true;
            _result.ad = std::move(merged);
            _result.creative = std::move(creative);
            _result.error = VastError::None;
            _result.message.clear();
            return true;
        }
        if (depth >= _options.maxWrapperDepth) {
            Fail(merged.errors, VastError::WrapperLimit,
                 "more than " + std::to_string(_options.maxWrapperDepth) + " wrappers");
            return false;
        }
        if (ad.adTagUri.empty()) {
            Fail(merged.errors, VastError::Schema, "wrapper " + ad.id + " has no VASTAdTagURI");
            return false;
        }
        VastFetchResult fetched = _fetch(ad.adTagUri);
        switch (fetched.status) {
            case VastFetchResult::Status::Ok: break;
            case VastFetchResult::Status::NoContent:
                Fail(merged.errors, VastError::NoAdsAfterWrapper, "wrapped tag answered 204");
                return false;
            case VastFetchResult::Status::Timeout:
                Fail(merged.errors, VastError::WrapperTimeout, "wrapped tag timed out");
                return false;
            default:
                Fail(merged.errors, VastError::WrapperTimeout,
                     "wrapped tag unavailable (HTTP " + std::to_string(fetched.httpStatus) + ")");
                return false;
        }
        VastParseResult parsed = ParseVastDocument(fetched.body);
        if (parsed.error != VastError::None) {
            Fail(merged.errors, parsed.error, "wrapped document: " + parsed.message);
            return false;
        }
        if (parsed.document.ads.empty()) {
            std::vector<std::string> errors = merged.errors;
            AppendUnique(errors, parsed.document.errors);
            Fail(errors, VastError::NoAdsAfterWrapper, "wrapped document has no ads");
            return false;
        }
        return TryAds(parsed.document.ads, merged, depth + 1);
    }

    const VastFetch& _fetch;
    const VastResolveOptions& _options;
    VastResolveResult& _result;
};

}  // namespace

int ChooseMediaFile(const std::vector<VastMediaFile>& files, int windowWidth, int windowHeight) {
    int best = -1;
    int bestDistance = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        const VastMediaFile& f = files[i];
        if (f.streaming || (f.type != "video/mp4" && f.type != "video/webm")) continue;
        int d = SizeDistance(f.width, f.height, windowWidth, windowHeight);
        if (best < 0 || d < bestDistance) {
            best = static_cast<int>(i);
            bestDistance = d;
        }
    }
    return best;
}

VastCreative ChooseCreative(const VastAd& ad, const VastResolveOptions& options) {
    VastCreative creative;
    if (options.allowVideo && ad.hasLinear) {
        int index = ChooseMediaFile(ad.mediaFiles, options.windowWidth, options.windowHeight);
        if (index >= 0) {
            const VastMediaFile& f = ad.mediaFiles[index];
            creative.kind = VastCreative::Kind::Video;
            creative.url = f.url;
            creative.type = f.type;
            creative.width = f.width;
            creative.height = f.height;
            return creative;
        }
    }
    // Images: NonLinear and Companion resources, and still images some servers list as linear media.
    std::vector<VastImage> images = ad.images;
    for (const VastMediaFile& f : ad.mediaFiles) {
        if (!f.streaming && (f.type == "image/png" || f.type == "image/jpeg")) {
            images.push_back({f.url, f.type, f.width, f.height, {}, {}});
        }
    }
    int best = -1;
    int bestDistance = 0;
    for (size_t i = 0; i < images.size(); ++i) {
        int d = SizeDistance(images[i].width, images[i].height, options.windowWidth, options.windowHeight);
        if (best < 0 || d < bestDistance) {
            best = static_cast<int>(i);
            bestDistance = d;
        }
    }
    if (best >= 0) {
        VastImage& image = images[best];
        creative.kind = VastCreative::Kind::Image;
        creative.url = std::move(image.url);
        creative.type = std::move(image.type);
        creative.width = image.width;
        creative.height = image.height;
        creative.clickThrough = std::move(image.clickThrough);
        creative.clickTracking = std::move(image.clickTracking);
    }
    return creative;
}

VastResolveResult ResolveVast(const std::string& tagUrl, const VastFetch& fetch, const VastResolveOptions& options) {
    VastResolveResult result;
    VastFetchResult fetched = fetch(tagUrl);
    switch (fetched.status) {
        case VastFetchResult::Status::Ok: break;
        case VastFetchResult::Status::NoContent: result.message = "no ad (HTTP 204)"; return result;
        case VastFetchResult::Status::Timeout:
            result.error = VastError::WrapperTimeout;
            result.message = "ad server timed out";
            return result;
        default:
            result.error = VastError::Undefined;
            result.message = "ad server unavailable (HTTP " + std::to_string(fetched.httpStatus) + ")";
            return result;
    }
    VastParseResult parsed = ParseVastDocument(fetched.body);
    if (parsed.error != VastError::None) {
        result.error = parsed.error;
        result.message = parsed.message;
        return result;
    }
    if (parsed.document.ads.empty()) {
        // The server's no-fill pixel.
        for (const std::string& url : parsed.document.errors)
            result.errorPings.push_back({url, VastError::NoAdsAfterWrapper});
        result.message = "no ad in the document";
        return result;
    }
    Resolver resolver(fetch, options, result);
    resolver.TryAds(parsed.document.ads, VastAd{}, 0);
    return result;
}

}  // namespace mf
