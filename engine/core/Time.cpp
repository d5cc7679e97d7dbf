/*
 * Clamps the real frame length before scaling it, then advances both clocks and the frame count.
 */
#include "engine/core/Time.h"

#include <algorithm>

namespace mf {

void Time::BeginFrame(float realSeconds) {
    UnscaledFrameTime = std::clamp(realSeconds, 0.0f, MAX_FRAME_TIME);
    FrameTime = UnscaledFrameTime * Scale;
    GameTime += FrameTime;
    UnscaledTime += UnscaledFrameTime;
    ++FrameCount;
}

}  // namespace mf
