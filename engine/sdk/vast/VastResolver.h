// Turns an ad tag URL into one ad the game can show: fetches the document, follows wrappers (each
// wrapper's impressions, error pixels, tracking and click pings merged in front of the next one's),
// walks pods (by sequence) and buffets, and takes the first ad with a creative the game can show. A
// wrapper's answer is read as the wrapper allows: unless it allows multiple ads, only its first
// stand-alone ad counts; with followAdditionalWrappers="false", the wrappers in it do not. An answer
// left with no ad that way is VAST's 303 (no ads after the wrappers), as is an InLine ad with no
// creatives; an ad with creatives of which none can be shown is 403. Everything that failed on the way
// leaves error pixels to fire, with their VAST codes; so does the linear creative of an ad shown by an
// image in its place (403).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/sdk/vast/VastTypes.h"

namespace mf {

struct VastFetchResult {
    // Waiting: the document is still on its way (a load polled by the frame loop); resolving stops there,
    // and runs again from the start once it has come, with the documents fetched so far.
    enum class Status { Ok, NoContent, HttpError, Timeout, TooLarge, Refused, Failed, Cancelled, Waiting };
    Status Outcome = Status::Failed;
    int HttpStatus = 0;
    std::string Body;
};
// Fetches one document (the caller replaces macros in the URL and runs this off the main thread).
using VastFetch = std::function<VastFetchResult(const std::string& url)>;

struct VastPing {
    std::string Url;
    VastError Code = VastError::None;
};

struct VastResolveOptions {
    int MaxWrapperDepth = 5;
    int WindowWidth = 1280;
    int WindowHeight = 720;
    bool AllowVideo = true;
    size_t MaxMediaBytes = 0;  // media files that say they are larger are passed over; 0: no limit
};

struct VastResolveResult {
    bool Found = false;
    VastAd Ad;  // the InLine ad with the wrappers' pings merged in, outermost first
    VastCreative Creative;
    VastError Error = VastError::None;  // why nothing was found; None when the server simply had no ad
    std::string Message;
    std::vector<VastPing> ErrorPings;  // each URL once
    bool Waiting = false;              // stopped at a document still on its way: nothing above holds yet
};

VastResolveResult ResolveVast(const std::string& tagUrl, const VastFetch& fetch, const VastResolveOptions& options);

// The index of the playable media file (video/mp4 or video/webm, downloadable, not said to be over
// `maxBytes` when that is not 0) whose size is closest to the window; -1 when there is none.
int ChooseMediaFile(const std::vector<VastMediaFile>& files, int windowWidth, int windowHeight, size_t maxBytes = 0);
// The creative the game shows for an InLine ad: a video when allowed and playable, else an image.
VastCreative ChooseCreative(const VastAd& ad, const VastResolveOptions& options);

}  // namespace mf
