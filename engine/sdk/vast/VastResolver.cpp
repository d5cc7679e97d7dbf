/*
 * Finds a showable ad by walking the documents behind a tag depth first. ResolveVast fetches and
 * parses the first one and hands its ads to Resolver, where TryAds puts the ads of a document in
 * order and TryAd either settles an InLine ad or fetches a wrapper's document and goes back into
 * TryAds. The pings gathered so far travel down as copies, so sibling ads never see each other's,
 * while failures, error pings and the final choice collect in one shared result. The first ad that
 * works ends the walk.
 */
#include "engine/sdk/vast/VastResolver.h"

#include <algorithm>
#include <cstdlib>

#include "engine/sdk/vast/VastParser.h"

namespace mf {

namespace {

// Keeps the order of first appearance, so an outer wrapper's URLs stay in front, and also drops
// repeats within `from`.
void AppendUnique(std::vector<std::string>& to, const std::vector<std::string>& from) {
    for (const std::string& url : from) {
        if (std::find(to.begin(), to.end(), url) == to.end()) to.push_back(url);
    }
}

// The pings of `Ad` after those already gathered from the wrappers above it.
VastAd MergePings(const VastAd& outer, const VastAd& ad) {
    VastAd merged = outer;
    AppendUnique(merged.Impressions, ad.Impressions);
    AppendUnique(merged.Errors, ad.Errors);
    for (int i = 0; i < VAST_EVENT_COUNT; ++i) AppendUnique(merged.Tracking[i], ad.Tracking[i]);
    for (const VastProgressPing& p : ad.Progress) {
        // One URL at two offsets is two pings. Offsets are compared as written, so "00:00:05" and
        // a percentage that falls on the same second both stay.
        auto same = [&](const VastProgressPing& q) { return q.Url == p.Url && q.Offset == p.Offset; };
        if (std::none_of(merged.Progress.begin(), merged.Progress.end(), same)) merged.Progress.push_back(p);
    }
    AppendUnique(merged.ClickTracking, ad.ClickTracking);
    return merged;
}

// Smaller is closer. For a 1280x720 window a 1920x1080 file is 640 + 360 = 1000 away and an
// 854x480 one 426 + 240 = 666, so the smaller file wins.
int SizeDistance(int w, int h, int windowWidth, int windowHeight) {
    // Files without a size sort after every sized one.
    if (w <= 0 || h <= 0) return 1 << 30;
    return std::abs(w - windowWidth) + std::abs(h - windowHeight);
}

// What the wrapper that asked for a document allows of its answer. A tag the game asks for itself allows
// everything.
struct AnswerRules {
    bool AllowMultipleAds = true;
    bool FollowWrappers = true;
};

// Holds references to the fetcher, the options and the result, so it must not outlive the
// ResolveVast call that makes it.
class Resolver {
public:
    Resolver(const VastFetch& fetch, const VastResolveOptions& options, VastResolveResult& result)
        : _fetch(fetch), _options(options), _result(result) {}

    // Tries the ads of one document that `rules` allow: every ad, pods in sequence first, then the
    // stand-alone ones; or only the first stand-alone ad. Wrappers are left out where no more may come.
    bool TryAds(const std::vector<VastAd>& ads, const VastAd& outer, int depth, AnswerRules rules) {
        std::vector<const VastAd*> order;
        for (const VastAd& ad : ads) {
            if (ad.Sequence > 0 && rules.AllowMultipleAds && (rules.FollowWrappers || !ad.IsWrapper))
                order.push_back(&ad);
        }
        // The sort is stable so that ads with the same sequence keep their document order.
        // Sequences 0, 2, 1 are tried as 1, 2, 0, since the loop below adds the stand-alone ad
        // last.
        std::stable_sort(order.begin(), order.end(),
                         [](const VastAd* a, const VastAd* b) { return a->Sequence < b->Sequence; });
        for (const VastAd& ad : ads) {
            // Pod ads are skipped here even when the rules kept them out of the loop above. An
            // answer with nothing but a pod, to a wrapper that allows one ad, therefore leaves the
            // order empty.
            if (ad.Sequence > 0 || (!rules.FollowWrappers && ad.IsWrapper)) continue;
            order.push_back(&ad);
            if (!rules.AllowMultipleAds) break;
        }
        if (order.empty()) {
            Fail(outer.Errors, VastError::NoAdsAfterWrapper,
                 !rules.FollowWrappers ? "the wrapper allows no further wrapper, and its answer holds no other ad"
                                       : "the wrapper allows one stand-alone ad, and its answer holds none");
            return false;
        }
        for (const VastAd* ad : order) {
            if (TryAd(*ad, outer, depth)) return true;
            // Going on to the next ad could let it win over an earlier one whose document has not
            // arrived yet.
            if (_result.Waiting) return false;
        }
        return false;
    }

private:
    void AddErrorPings(const std::vector<std::string>& errors, VastError code) {
        for (const std::string& url : errors) {
            // The first code recorded for a URL stays. If a wrapper's error URL gets a 403 from
            // one ad of its answer and a 303 from the next, it is pinged once, with 403.
            bool seen = std::any_of(_result.ErrorPings.begin(), _result.ErrorPings.end(),
                                    [&](const VastPing& p) { return p.Url == url; });
            if (!seen) _result.ErrorPings.push_back({url, code});
        }
    }

    // Error and Message are overwritten, so they tell of the latest failure, while the error pings
    // of all failures add up.
    void Fail(const std::vector<std::string>& errors, VastError code, std::string message) {
        AddErrorPings(errors, code);
        _result.Error = code;
        _result.Message = std::move(message);
    }

    bool TryInLine(const VastAd& ad, VastAd merged) {
        if (ad.CreativeCount == 0) {
            Fail(merged.Errors, VastError::NoAdsAfterWrapper, "ad " + ad.Id + " has no creatives");
            return false;
        }
        VastCreative creative = ChooseCreative(ad, _options);
        if (creative.Medium == VastCreative::Kind::None) {
            Fail(merged.Errors, VastError::NoSupportedMedia, "ad " + ad.Id + " has no creative the game can show");
            return false;
        }
        // Up to here `merged` carries pings only, since MergePings copies nothing else from the
        // ad. What describes the ad itself has to be taken over field by field; a field left out
        // would keep its default.
        merged.Id = ad.Id;
        merged.Sequence = ad.Sequence;
        merged.IsWrapper = false;
        merged.AdTagUri.clear();
        merged.AdServingId = ad.AdServingId;
        merged.CreativeCount = ad.CreativeCount;
        merged.ClickThrough = ad.ClickThrough;
        merged.HasLinear = ad.HasLinear;
        merged.Duration = ad.Duration;
        merged.SkipOffset = ad.SkipOffset;
        merged.MediaFiles = ad.MediaFiles;
        merged.Images = ad.Images;
        merged.Pricing = ad.Pricing;
        // A video's clicks ping the whole chain's click tracking. An image keeps the click target
        // and tracking ChooseCreative gave it.
        if (creative.Medium == VastCreative::Kind::Video) {
            creative.ClickThrough = ad.ClickThrough;
            creative.ClickTracking = merged.ClickTracking;
        } else if (ad.HasLinear) {
            // The picture stands in for a linear creative none of whose files can play: that is the
            // linear's 403, and the showing pings the picture's own tracking only.
            AddErrorPings(merged.Errors, VastError::NoSupportedMedia);
        }
        _result.Found = true;
        _result.Ad = std::move(merged);
        _result.Creative = std::move(creative);
        // An earlier ad's failure no longer counts as the outcome, but its error pings stay in the
        // result to be fired.
        _result.Error = VastError::None;
        _result.Message.clear();
        return true;
    }

    bool TryAd(const VastAd& ad, const VastAd& outer, int depth) {
        VastAd merged = MergePings(outer, ad);
        if (!ad.IsWrapper) return TryInLine(ad, std::move(merged));
        // `depth` is the number of wrappers already followed. With a limit of 5, the wrappers at
        // depths 0 to 4 are fetched and a sixth in the chain fails, which also ends a chain that
        // points back at itself.
        if (depth >= _options.MaxWrapperDepth) {
            Fail(merged.Errors, VastError::WrapperLimit,
                 "more than " + std::to_string(_options.MaxWrapperDepth) + " wrappers");
            return false;
        }
        if (ad.AdTagUri.empty()) {
            Fail(merged.Errors, VastError::Schema, "wrapper " + ad.Id + " has no VASTAdTagURI");
            return false;
        }
        VastFetchResult fetched = _fetch(ad.AdTagUri);
        switch (fetched.Outcome) {
            case VastFetchResult::Status::Ok: break;
            case VastFetchResult::Status::NoContent:
                Fail(merged.Errors, VastError::NoAdsAfterWrapper, "wrapped tag answered 204");
                return false;
            case VastFetchResult::Status::Timeout:
                Fail(merged.Errors, VastError::WrapperTimeout, "wrapped tag timed out");
                return false;
            // Being cancelled is not the ad's failure, so no error ping is added.
            case VastFetchResult::Status::Cancelled: _result.Message = "cancelled"; return false;
            case VastFetchResult::Status::Waiting: _result.Waiting = true; return false;
            default:
                Fail(merged.Errors, VastError::WrapperTimeout,
                     "wrapped tag unavailable (HTTP " + std::to_string(fetched.HttpStatus) + ")");
                return false;
        }
        VastParseResult parsed = ParseVastDocument(fetched.Body);
        if (parsed.Error != VastError::None) {
            Fail(merged.Errors, parsed.Error, "wrapped document: " + parsed.Message);
            return false;
        }
        if (parsed.Document.Ads.empty()) {
            // The empty document's own error URLs are pinged along with those of the wrappers that
            // led to it.
            std::vector<std::string> errors = merged.Errors;
            AppendUnique(errors, parsed.Document.Errors);
            Fail(errors, VastError::NoAdsAfterWrapper, "wrapped document has no ads");
            return false;
        }
        // The answer is read by the rules of this wrapper alone; those of wrappers further out are
        // not passed on.
        return TryAds(parsed.Document.Ads, merged, depth + 1, {ad.AllowMultipleAds, ad.FollowAdditionalWrappers});
    }

    const VastFetch& _fetch;
    const VastResolveOptions& _options;
    VastResolveResult& _result;
};

}  // namespace

int ChooseMediaFile(const std::vector<VastMediaFile>& files, int windowWidth, int windowHeight, size_t maxBytes) {
    int best = -1;
    int bestDistance = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        const VastMediaFile& f = files[i];
        if (f.Streaming || (f.Type != "video/mp4" && f.Type != "video/webm")) continue;
        // A file that states no size has FileSize 0 and passes.
        if (maxBytes > 0 && f.FileSize > maxBytes) continue;
        int d = SizeDistance(f.Width, f.Height, windowWidth, windowHeight);
        // Strictly less, so the file listed first wins a tie.
        if (best < 0 || d < bestDistance) {
            best = static_cast<int>(i);
            bestDistance = d;
        }
    }
    return best;
}

VastCreative ChooseCreative(const VastAd& ad, const VastResolveOptions& options) {
    VastCreative creative;
    if (options.AllowVideo && ad.HasLinear) {
        int index = ChooseMediaFile(ad.MediaFiles, options.WindowWidth, options.WindowHeight, options.MaxMediaBytes);
        if (index >= 0) {
            const VastMediaFile& f = ad.MediaFiles[index];
            creative.Medium = VastCreative::Kind::Video;
            creative.Url = f.Url;
            creative.MimeType = f.Type;
            creative.Width = f.Width;
            creative.Height = f.Height;
            return creative;
        }
    }
    // Images: NonLinear and Companion resources, and still images some servers list as linear media.
    std::vector<VastImage> images = ad.Images;
    // These images bring no click target or tracking of their own, so a creative made from one has
    // both empty.
    for (const VastMediaFile& f : ad.MediaFiles) {
        if (!f.Streaming && (f.Type == "image/png" || f.Type == "image/jpeg")) {
            images.push_back({f.Url, f.Type, f.Width, f.Height, {}, {}, {}});
        }
    }
    int best = -1;
    int bestDistance = 0;
    for (size_t i = 0; i < images.size(); ++i) {
        int d = SizeDistance(images[i].Width, images[i].Height, options.WindowWidth, options.WindowHeight);
        if (best < 0 || d < bestDistance) {
            best = static_cast<int>(i);
            bestDistance = d;
        }
    }
    if (best >= 0) {
        // `images` is a local copy, so moving out of it leaves the ad's own list whole for the
        // result.
        VastImage& image = images[best];
        creative.Medium = VastCreative::Kind::Image;
        creative.Url = std::move(image.Url);
        creative.MimeType = std::move(image.Type);
        creative.Width = image.Width;
        creative.Height = image.Height;
        creative.ClickThrough = std::move(image.ClickThrough);
        creative.ClickTracking = std::move(image.ClickTracking);
        creative.Tracking = std::move(image.Tracking);
    }
    return creative;
}

VastResolveResult ResolveVast(const std::string& tagUrl, const VastFetch& fetch, const VastResolveOptions& options) {
    VastResolveResult result;
    VastFetchResult fetched = fetch(tagUrl);
    switch (fetched.Outcome) {
        case VastFetchResult::Status::Ok: break;
        case VastFetchResult::Status::NoContent: result.Message = "no ad (HTTP 204)"; return result;
        // No document has been read yet, so there are no error URLs to ping for a failure at this
        // stage.
        case VastFetchResult::Status::Timeout:
            result.Error = VastError::WrapperTimeout;
            result.Message = "ad server timed out";
            return result;
        case VastFetchResult::Status::Cancelled: result.Message = "cancelled"; return result;
        case VastFetchResult::Status::Waiting: result.Waiting = true; return result;
        default:
            result.Error = VastError::Undefined;
            result.Message = "ad server unavailable (HTTP " + std::to_string(fetched.HttpStatus) + ")";
            return result;
    }
    VastParseResult parsed = ParseVastDocument(fetched.Body);
    if (parsed.Error != VastError::None) {
        result.Error = parsed.Error;
        result.Message = parsed.Message;
        return result;
    }
    // Error stays None here: having no ad to give is an ordinary answer, not a failure.
    if (parsed.Document.Ads.empty()) {
        // The server's no-fill pixel.
        for (const std::string& url : parsed.Document.Errors)
            result.ErrorPings.push_back({url, VastError::NoAdsAfterWrapper});
        result.Message = "no ad in the document";
        return result;
    }
    Resolver resolver(fetch, options, result);
    // The return value can be dropped because the outcome, found or not, is already in `result`.
    resolver.TryAds(parsed.Document.Ads, VastAd{}, 0, AnswerRules{});
    return result;
}

}  // namespace mf
