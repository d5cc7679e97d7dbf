/*
 * Turns playhead movement, closing and muting into events, with `_fired` letting each through
 * once. That also keeps a VastEventList within its fixed array.
 */
#include "engine/sdk/vast/VastPlayback.h"

#include <algorithm>

namespace mf {

void VastPlayback::Fire(VastEvent e, VastEventList& out) {
    int i = static_cast<int>(e);
    if (_fired[i]) return;
    _fired[i] = true;
    out.Add(e);
}

VastEventList VastPlayback::Advance(float seconds) {
    VastEventList out;
    if (_closed) return out;
    _playhead = std::min(_duration, _playhead + std::max(0.0f, seconds));
    Fire(VastEvent::Start, out);
    // One long step can cross several marks: Advance(6) on a fresh 10 second ad lists start,
    // firstQuartile and midpoint.
    if (_playhead >= _duration * 0.25f) Fire(VastEvent::FirstQuartile, out);
    if (_playhead >= _duration * 0.5f) Fire(VastEvent::Midpoint, out);
    if (_playhead >= _duration * 0.75f) Fire(VastEvent::ThirdQuartile, out);
    if (_playhead >= _duration) Fire(VastEvent::Complete, out);
    return out;
}

VastEventList VastPlayback::Close() {
    VastEventList out;
    if (_closed) return out;
    // From here on Advance and SetMuted return empty lists.
    _closed = true;
    Fire(Completed() ? VastEvent::CloseLinear : VastEvent::Skip, out);
    return out;
}

VastEventList VastPlayback::SetMuted(bool muted) {
    VastEventList out;
    if (!_closed) Fire(muted ? VastEvent::Mute : VastEvent::Unmute, out);
    return out;
}

}  // namespace mf
