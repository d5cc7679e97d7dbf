// The fixed time steps the suites drive frames with, never the wall clock: one frame of a 60 Hz
// screen, and the physics step (50 a second). One definition for every suite, so suites compiled
// together in a unity build share it.
#pragma once

namespace mf::test {

inline constexpr float FRAME_DT = 1.0f / 60.0f;
inline constexpr float STEP_DT = 0.02f;

}  // namespace mf::test
