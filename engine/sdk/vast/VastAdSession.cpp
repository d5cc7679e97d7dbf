/*
 * Turns what happens to one shown ad into tracking requests. Displayed must come first: until it
 * has run, Advance, Clicked, Closed and SetMuted do nothing, and it and DisplayFailed shut each
 * other out. VastPlayback decides which events are due, Fire looks up their URLs, and FireOne
 * fills in the macros just before the pinger takes the URL.
 */
#include "engine/sdk/vast/VastAdSession.h"

#include <cctype>

#include "engine/sdk/vast/VastParser.h"
#include "engine/sdk/vast/VastPinger.h"

namespace mf {

bool IsWebUrl(const std::string& url) {
    auto starts = [&](const char* prefix) {
        size_t n = std::char_traits<char>::length(prefix);
        // A bare prefix is refused too: at least one character must follow it.
        if (url.size() <= n) return false;
        for (size_t i = 0; i < n; ++i) {
            if (std::tolower(static_cast<unsigned char>(url[i])) != prefix[i]) return false;
        }
        return true;
    };
    return starts("http://") || starts("https://");
}

namespace {

bool ShowsVideo(const VastLoadedAd& ad) { return ad.Creative.Medium == VastCreative::Kind::Video; }

// The macros every URL of this showing shares.
VastMacroValues ShowingMacros(VastMacroValues values, const VastLoadedAd& ad) {
    values.AssetUri = ad.Creative.Url;
    values.MediaMime = ad.Creative.MimeType;
    values.PodSequence = ad.Ad.Sequence;
    values.AdServingId = ad.Ad.AdServingId;
    return values;
}

// A video's progress offsets in seconds, with their URLs; offsets that are not a time or a percentage are
// left out.
std::vector<float> ProgressOffsets(const VastLoadedAd& ad, std::vector<std::string>& urls) {
    std::vector<float> offsets;
    if (!ShowsVideo(ad)) return offsets;
    for (const VastProgressPing& p : ad.Ad.Progress) {
        const float at = ParseVastOffset(p.Offset, ad.Seconds);
        // Both lists skip the entry together, so an index means the same ping in each: with 30
        // seconds, "50%" gives 15, and a malformed offset leaves no gap.
        if (at < 0) continue;
        offsets.push_back(at);
        urls.push_back(p.Url);
    }
    return offsets;
}

}  // namespace

// The ad and the pinger are held by reference, and _tracking points into the ad, so both must
// outlive the session. _progressUrls is declared before _playback because ProgressOffsets fills it
// while _playback is being built.
VastAdSession::VastAdSession(const VastLoadedAd& ad, const VastMacroValues& macros, VastPinger& pinger,
                             std::function<void(const std::string&)> openUrl)
    : _ad(ad),
      _macros(ShowingMacros(macros, ad)),
      _pinger(pinger),
      _openUrl(std::move(openUrl)),
      _tracking(ShowsVideo(ad) ? ad.Ad.Tracking : ad.Creative.Tracking),
      _playback(ad.Seconds, ShowsVideo(ad) ? ad.Ad.SkipOffset : -1, ProgressOffsets(ad, _progressUrls)) {}

void VastAdSession::FireOne(const std::string& url, VastError code) {
    // A copy, so the error code and playhead of one URL do not stay in _macros for the next.
    VastMacroValues values = FreshMacros(_macros);
    values.ErrorCode = code;
    values.AdPlayhead = _playback.Playhead();
    _pinger.Fire(ReplaceVastMacros(url, values));
}

void VastAdSession::FireAll(const std::vector<std::string>& urls, VastError code) {
    for (const std::string& url : urls) FireOne(url, code);
}

void VastAdSession::Fire(const VastEventList& events) {
    for (int i = 0; i < events.Count; ++i) FireAll(_tracking[static_cast<int>(events.Events[i])]);
    for (int i = 0; i < events.ProgressCount; ++i) FireOne(_progressUrls[events.Progress[i]], VastError::None);
}

void VastAdSession::Displayed() {
    if (_displayed || _failed) return;
    _displayed = true;
    FireAll(_ad.Ad.Impressions);
    Fire(_playback.Advance(0));
}

void VastAdSession::Advance(float seconds) {
    if (!_displayed) return;
    // The argument is a position but the playback takes a step: at playhead 4, a call with 4.5
    // advances by 0.5, and an equal or earlier position is ignored.
    float step = seconds - _playback.Playhead();
    if (step > 0) Fire(_playback.Advance(step));
}

void VastAdSession::Clicked() {
    if (!_displayed) return;
    // Clicks after the first open the page again but count once.
    if (!_clicked) FireAll(_ad.Creative.ClickTracking);
    _clicked = true;
    if (_openUrl && IsWebUrl(_ad.Creative.ClickThrough)) _openUrl(_ad.Creative.ClickThrough);
}

void VastAdSession::Closed() {
    if (_displayed) Fire(_playback.Close());
}

void VastAdSession::SetMuted(bool muted) {
    if (_displayed) Fire(_playback.SetMuted(muted));
}

void VastAdSession::DisplayFailed() {
    if (_failed || _displayed) return;
    _failed = true;
    FireAll(_ad.Ad.Errors, VastError::ProblemDisplaying);
}

}  // namespace mf
