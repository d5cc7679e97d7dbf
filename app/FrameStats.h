// The per-frame figures of a run, kept only when a report was asked for and in fixed memory, so
// recording them neither allocates nor grows with the length of the run.
#pragma once

#include <cstdint>

#include "app/FramePhaseClock.h"
#include "app/Histogram.h"

namespace mf {

class RunReport;

class FrameStats {
public:
    // Frames that start within this much game time of the first frame start components and warm the
    // pools up: their allocations are expected, at any frame rate.
    static constexpr double WARM_UP_SECONDS = 0.25;

    // One frame: the game time at its start, its simulation time and its heap allocations, and
    // whether the chain of fields changed in it (a field completed or a door closed), an object
    // was created from a template, or objects were switched on or off or destroyed.
    void AddFrame(double gameTime, double simMs, uint64_t allocations, bool chainChanged);
    // Windowed runs: the whole frame (events, simulation, drawing and the swap) and what was drawn.
    void AddDrawnFrame(double frameMs, double drawCalls, double triangles);
    // Where the frame's time went.
    void AddPhases(const FramePhases& phases);

    // The most allocations of a steady frame: after the warm-up, neither a chain change nor the frame
    // after one (in which the entered field's components start).
    double SteadyAllocationsMax() const { return _steadyAllocationsMax; }

    // Adds the figures to the report: medians, the p99 and the steady maximum.
    void AddTo(RunReport& report) const;

private:
    Histogram _simMs;
    Histogram _allocations;
    Histogram _frameMs;
    Histogram _drawCalls;
    Histogram _triangles;
    Histogram _inputMs, _updateMs, _physicsMs, _afterUpdateMs, _renderMs, _presentMs;
    double _steadyAllocationsMax = 0;
    bool _lastChanged = false;
};

}  // namespace mf
