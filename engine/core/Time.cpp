#include "engine/core/Time.h"

#include <algorithm>

namespace mf {

void Time::BeginFrame(float realSeconds) {
    unscaledDeltaTime = std::clamp(realSeconds, 0.0f, MAX_FRAME_TIME);
    deltaTime = unscaledDeltaTime * timeScale;
    time += deltaTime;
    unscaledTime += unscaledDeltaTime;
    ++frameCount;
}

}  // namespace mf
