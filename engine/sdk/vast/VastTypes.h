// What an ad server's VAST document says, as the ad-server provider uses it. A document holds ads;
// each ad is either an InLine ad (the creative itself) or a Wrapper that points at another document
// and adds its own pings. Following a chain of wrappers ends in one VastAd with every ping merged.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace mf {

// The error codes VAST defines for the [ERRORCODE] macro of error pixels. 0 is "no error".
enum class VastError : int {
    None = 0,
    XmlParse = 100,
    Schema = 101,
    Version = 102,
    WrapperError = 300,
    WrapperTimeout = 301,
    WrapperLimit = 302,
    NoAdsAfterWrapper = 303,
    FileNotFound = 401,
    MediaTimeout = 402,
    NoSupportedMedia = 403,
    ProblemDisplaying = 405,
    Undefined = 900,
};

// The tracking events the game fires: a linear creative's, and creativeView (and close, read into
// CloseLinear) of the image creatives a NonLinear or Companion shows.
enum class VastEvent : int {
    CreativeView,
    Start,
    FirstQuartile,
    Midpoint,
    ThirdQuartile,
    Complete,
    Skip,
    CloseLinear,
    Mute,
    Unmute,
};
inline constexpr int VAST_EVENT_COUNT = 10;
using VastTracking = std::array<std::vector<std::string>, VAST_EVENT_COUNT>;

// The name the event has in a document ("firstQuartile"); nullptr for an out-of-range value.
const char* VastEventName(VastEvent event);

struct VastMediaFile {
    std::string Url;
    std::string Type;  // MIME type, lower case ("video/mp4")
    int Width = 0;
    int Height = 0;
    int Bitrate = 0;         // kbit/s, 0 when not given
    bool Streaming = false;  // delivery="streaming": the game only plays files it has downloaded
    size_t FileSize = 0;     // bytes, as the document says (VAST 4.1 fileSize); 0 when not given
};

// A progress event: its URL is pinged once the playhead passes `Offset` (a time or a percentage of the
// duration, as written in the document).
struct VastProgressPing {
    std::string Offset;
    std::string Url;
};

// A still image from a NonLinear or Companion StaticResource.
struct VastImage {
    std::string Url;
    std::string Type;  // "image/png" or "image/jpeg"
    int Width = 0;
    int Height = 0;
    std::string ClickThrough;
    std::vector<std::string> ClickTracking;
    VastTracking Tracking;  // the image's own: creativeView, and close for a NonLinear
};

struct VastPricing {
    double Value = 0;
    std::string Currency;  // ISO 4217, upper case; empty when the ad carries no price
    std::string Model;     // "CPM", "CPC", ...
};

// One ad of a document, or the merged result of a wrapper chain.
struct VastAd {
    std::string Id;
    int Sequence = 0;  // > 0: part of an ad pod, in that order; 0: a stand-alone (buffet) ad
    bool IsWrapper = false;
    std::string AdTagUri;  // wrappers: where the next document is
    // Wrappers: whether the next document may hold more than its first stand-alone ad (a pod, several
    // ads), and whether it may be another wrapper. VAST's defaults: no, and yes (VAST 2, which has no
    // such attribute, allowed both).
    bool AllowMultipleAds = false;
    bool FollowAdditionalWrappers = true;
    std::string AdServingId;  // for [ADSERVINGID]
    int CreativeCount = 0;    // <Creative> elements, showable or not

    std::vector<std::string> Impressions;
    std::vector<std::string> Errors;
    VastTracking Tracking;  // of the linear creatives
    std::vector<VastProgressPing> Progress;
    std::vector<std::string> ClickTracking;
    std::string ClickThrough;

    bool HasLinear = false;
    float Duration = 0;     // seconds, of the linear creative
    float SkipOffset = -1;  // seconds; < 0 when the ad cannot be skipped
    std::vector<VastMediaFile> MediaFiles;
    std::vector<VastImage> Images;
    VastPricing Pricing;
};

// What the game will show of a resolved ad: one video file or one image, and where a click goes.
struct VastCreative {
    enum class Kind { None, Video, Image };
    Kind Medium = Kind::None;
    std::string Url;
    std::string MimeType;
    int Width = 0;
    int Height = 0;
    std::string ClickThrough;
    std::vector<std::string> ClickTracking;
    // Images: the image's own tracking, which is what its showing pings (never the linear's, even when
    // the image stands in for a linear that could not play).
    VastTracking Tracking;
};

struct VastDocument {
    std::string Version;
    std::vector<VastAd> Ads;
    // Error URLs of a document with no ads (the server's "no fill" pixel).
    std::vector<std::string> Errors;
};

}  // namespace mf
