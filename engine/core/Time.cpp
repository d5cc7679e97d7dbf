#include "engine/core/Time.h"

#include <algorithm>

namespace mf {

void Time::BeginFrame(float realSeconds) {
    unscaledFrameTime = std::clamp(realSeconds, 0.0f, MAX_FRAME_TIME);
    frameTime = unscaledFrameTime * scale;
    time += frameTime;
    unscaledTime += unscaledFrameTime;
    ++frameCount;
}

}  // namespace mf
