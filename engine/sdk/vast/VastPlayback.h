// The tracking events of one showing of a creative, driven by its playback clock: creativeView and
// start at the first frame, the quartiles as the playhead passes a quarter, half and three quarters of
// the duration, complete at the end, and each progress offset once the playhead passes it; when the
// player closes it, closeLinear once it has completed, or skip when it is skippable, past its skip
// offset and not complete (an ad that cannot be skipped and is closed early sends neither); the first
// mute and unmute. Each event comes out at most once, in this order, so its pings fire exactly once.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/sdk/vast/VastTypes.h"

namespace mf {

struct VastEventList {
    // Progress offsets one step can cross; any further ones come out with the next step.
    static constexpr int MAX_PROGRESS = 32;

    std::array<VastEvent, VAST_EVENT_COUNT> Events{};
    int Count = 0;
    // Indices into the playback's progress offsets, in the order they were given.
    std::array<uint16_t, MAX_PROGRESS> Progress{};
    int ProgressCount = 0;
    void Add(VastEvent e) { Events[Count++] = e; }
};

class VastPlayback {
public:
    // `skipOffset` in seconds, < 0 when the creative cannot be skipped; `progressOffsets` in seconds from
    // the start (made once, before the showing).
    explicit VastPlayback(float duration, float skipOffset = -1, std::vector<float> progressOffsets = {});

    float Duration() const { return _duration; }
    float Playhead() const { return _playhead; }
    bool Completed() const { return Fired(VastEvent::Complete); }
    bool Fired(VastEvent e) const { return _fired[static_cast<int>(e)]; }
    bool Skippable() const { return _skipOffset >= 0; }

    // Moves the playhead forward by `Seconds` (never past the end) and lists the events it crossed.
    VastEventList Advance(float seconds);
    // The player closed the creative.
    VastEventList Close();
    // Sound switched off / on while the ad plays.
    VastEventList SetMuted(bool muted);

private:
    void Fire(VastEvent e, VastEventList& out);

    float _duration;
    float _skipOffset;
    float _playhead = 0;
    bool _closed = false;
    std::array<bool, VAST_EVENT_COUNT> _fired{};
    std::vector<float> _progressAt;
    std::vector<bool> _progressFired;
};

}  // namespace mf
