/*
 * Turns playhead movement, closing and mute switches into lists of tracking events for the caller
 * to ping. Fire holds back an event that has already gone out, and progress offsets have flags of
 * their own. Closing ends all output, so later calls get an empty list.
 */
#include "engine/sdk/vast/VastPlayback.h"

#include <algorithm>

namespace mf {

VastPlayback::VastPlayback(float duration, float skipOffset, std::vector<float> progressOffsets)
    : _duration(duration > 0 ? duration : 0),
      _skipOffset(skipOffset),
      _progressAt(std::move(progressOffsets)),
      _progressFired(_progressAt.size(), false) {}

void VastPlayback::Fire(VastEvent e, VastEventList& out) {
    int i = static_cast<int>(e);
    // With one entry per event and no event added twice, the list's array cannot overflow.
    if (_fired[i]) return;
    _fired[i] = true;
    out.Add(e);
}

VastEventList VastPlayback::Advance(float seconds) {
    VastEventList out;
    if (_closed) return out;
    _playhead = std::min(_duration, _playhead + std::max(0.0f, seconds));
    Fire(VastEvent::CreativeView, out);
    Fire(VastEvent::Start, out);
    // A duration of 0 puts every threshold at 0, so the first step fires them all.
    if (_playhead >= _duration * 0.25f) Fire(VastEvent::FirstQuartile, out);
    if (_playhead >= _duration * 0.5f) Fire(VastEvent::Midpoint, out);
    if (_playhead >= _duration * 0.75f) Fire(VastEvent::ThirdQuartile, out);
    if (_playhead >= _duration) Fire(VastEvent::Complete, out);
    for (size_t i = 0; i < _progressAt.size() && out.ProgressCount < VastEventList::MAX_PROGRESS; ++i) {
        // An offset beyond the end counts as the end: 40 s in a 30 s ad fires at 30 s.
        if (_progressFired[i] || _playhead < std::min(_progressAt[i], _duration)) continue;
        _progressFired[i] = true;
        out.Progress[out.ProgressCount++] = static_cast<uint16_t>(i);
    }
    return out;
}

VastEventList VastPlayback::Close() {
    VastEventList out;
    if (_closed) return out;
    _closed = true;
    if (Completed()) {
        Fire(VastEvent::CloseLinear, out);
    } else if (Skippable() && _playhead >= _skipOffset) {
        Fire(VastEvent::Skip, out);
    }
    return out;
}

VastEventList VastPlayback::SetMuted(bool muted) {
    VastEventList out;
    if (!_closed) Fire(muted ? VastEvent::Mute : VastEvent::Unmute, out);
    return out;
}

}  // namespace mf
