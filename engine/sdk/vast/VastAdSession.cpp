/*
 * Reports one showing of an ad by firing its tracking URLs. Until Displayed has run, Advance,
 * Clicked, Closed and SetMuted do nothing; Displayed and DisplayFailed shut each other out,
 * whichever comes first. VastPlayback keeps the clock and returns the events that are due, Fire
 * looks up their URLs, and FireAll fills in the macros and hands them to the pinger. The ad and
 * the pinger are held by reference and must outlive the session.
 */
#include "engine/sdk/vast/VastAdSession.h"

#include <cctype>

#include "engine/sdk/vast/VastPinger.h"

namespace mf {

bool IsWebUrl(const std::string& url) {
    auto starts = [&](const char* prefix) {
        size_t n = std::char_traits<char>::length(prefix);
        if (url.size() <= n) return false;
        for (size_t i = 0; i < n; ++i) {
            if (std::tolower(static_cast<unsigned char>(url[i])) != prefix[i]) return false;
        }
        return true;
    };
    return starts("http://") || starts("https://");
}

VastAdSession::VastAdSession(const VastLoadedAd& ad, const VastMacroValues& macros, VastPinger& pinger,
                             std::function<void(const std::string&)> openUrl)
    : _ad(ad), _macros(macros), _pinger(pinger), _openUrl(std::move(openUrl)), _playback(ad.Seconds) {}

void VastAdSession::FireAll(const std::vector<std::string>& urls, VastError code) {
    for (const std::string& url : urls) {
        VastMacroValues values = FreshMacros(_macros);
        values.ErrorCode = code;
        // Callers move the playback before firing, so the playhead sent is the position after the
        // step that made the event due.
        values.AdPlayhead = _playback.Playhead();
        _pinger.Fire(ReplaceVastMacros(url, values));
    }
}

void VastAdSession::Fire(const VastEventList& events) {
    for (int i = 0; i < events.Count; ++i) FireAll(_ad.Ad.Tracking[static_cast<int>(events.Events[i])]);
}

void VastAdSession::Displayed() {
    if (_displayed || _failed) return;
    _displayed = true;
    FireAll(_ad.Ad.Impressions);
    Fire(_playback.Advance(0));
}

void VastAdSession::Advance(float seconds) {
    if (!_displayed) return;
    // Turns the absolute time into a step: at playhead 2.0, a call with 2.5 advances by 0.5. A
    // repeated or earlier time is ignored.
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
