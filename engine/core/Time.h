// Frame time as the game sees it. Scaled time drives game logic and timed routines; unscaled time is
// the wall-clock frame length. A frame never counts as longer than MAX_FRAME_TIME, so a stall does not
// throw objects through walls.
#pragma once

namespace mf {

struct Time {
    static constexpr float MAX_FRAME_TIME = 1.0f / 3.0f;
    static constexpr float DEFAULT_FIXED_STEP = 0.02f;

    float FrameTime = 0;          // scaled, capped
    float UnscaledFrameTime = 0;  // capped, not scaled
    float FixedFrameTime = DEFAULT_FIXED_STEP;
    float Scale = 1;
    double GameTime = 0;  // scaled seconds since start
    double UnscaledTime = 0;
    double FixedTime = 0;  // scaled seconds simulated by physics steps
    long long FrameCount = 0;
    int TargetFrameRate = -1;  // -1: as fast as the display allows

    // Starts a new frame that lasted `realSeconds` of wall time.
    void BeginFrame(float realSeconds);
};

}  // namespace mf
