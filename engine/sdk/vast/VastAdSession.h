// One showing of a loaded ad server ad, on the main thread: the impressions when it is displayed,
// the shown creative's tracking events as its playback clock runs (a video: the linear's, with its
// progress offsets; an image: the image's own creativeView and close), the click pings, skip or
// closeLinear when it is closed, and error 405 when it could not be shown. Each URL is fired once per
// ad, through the pinger, so nothing here waits on the network.
#pragma once

#include <functional>
#include <string>

#include "engine/sdk/vast/VastAdLoader.h"
#include "engine/sdk/vast/VastPlayback.h"

namespace mf {

class VastPinger;

class VastAdSession {
public:
    // `OpenUrl` opens a click-through in the system browser; it is only given http and https URLs.
    VastAdSession(const VastLoadedAd& ad, const VastMacroValues& macros, VastPinger& pinger,
                  std::function<void(const std::string&)> openUrl);

    void Displayed();
    // The playhead moved on to `Seconds` since the ad was displayed.
    void Advance(float seconds);
    // The player pressed the creative: click pings first, then the click-through opens.
    void Clicked();
    void Closed();
    void SetMuted(bool muted);
    void DisplayFailed();

    const VastPlayback& Playback() const { return _playback; }

private:
    void Fire(const VastEventList& events);
    void FireAll(const std::vector<std::string>& urls, VastError code = VastError::None);
    void FireOne(const std::string& url, VastError code);

    const VastLoadedAd& _ad;
    VastMacroValues _macros;
    VastPinger& _pinger;
    std::function<void(const std::string&)> _openUrl;
    const VastTracking& _tracking;           // of the creative on screen
    std::vector<std::string> _progressUrls;  // in the order of the playback's progress offsets
    VastPlayback _playback;
    bool _displayed = false;
    bool _clicked = false;
    bool _failed = false;
};

// True for http:// and https:// URLs (any case), the only ones a click may open.
bool IsWebUrl(const std::string& url);

}  // namespace mf
