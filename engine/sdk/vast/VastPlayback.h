// The tracking events of one showing of a linear creative, driven by its playback clock: start at
// the first frame, the quartiles as the playhead passes a quarter, half and three quarters of the
// duration, complete at the end; skip or closeLinear when the player closes it; the first mute and
// unmute. Each event comes out at most once, in this order, so its pings fire exactly once.
#pragma once

#include <array>

#include "engine/sdk/vast/VastTypes.h"

namespace mf {

struct VastEventList {
    std::array<VastEvent, VAST_EVENT_COUNT> Events{};
    int Count = 0;
    void Add(VastEvent e) { Events[Count++] = e; }
};

class VastPlayback {
public:
    explicit VastPlayback(float duration) : _duration(duration > 0 ? duration : 0) {}

    float Duration() const { return _duration; }
    float Playhead() const { return _playhead; }
    bool Completed() const { return Fired(VastEvent::Complete); }
    bool Fired(VastEvent e) const { return _fired[static_cast<int>(e)]; }

    // Moves the playhead forward by `Seconds` (never past the end) and lists the events it crossed.
    VastEventList Advance(float seconds);
    // The player closed the ad: skip before it completed, closeLinear after.
    VastEventList Close();
    // Sound switched off / on while the ad plays.
    VastEventList SetMuted(bool muted);

private:
    void Fire(VastEvent e, VastEventList& out);

    float _duration;
    float _playhead = 0;
    bool _closed = false;
    std::array<bool, VAST_EVENT_COUNT> _fired{};
};

}  // namespace mf
