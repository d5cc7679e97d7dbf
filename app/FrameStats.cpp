/*
 * Collects each frame's figures into histograms while the run goes on, then reduces them to single
 * numbers for the report. Simulation and allocation figures are set in the report regardless,
 * while the phase and drawing groups are left out if nothing was recorded for them.
 */
#include "app/FrameStats.h"

#include <algorithm>

#include "app/Report.h"

namespace mf {

void FrameStats::AddFrame(double gameTime, double simMs, uint64_t allocations, bool chainChanged) {
    _simMs.Add(simMs);
    _allocations.Add(static_cast<double>(allocations));
    // _lastChanged still holds the previous frame's flag here, so it must be updated after this
    // test. If only frame 10 changes the chain, frames 10 and 11 are skipped and 12 counts again.
    if (gameTime >= WARM_UP_SECONDS && !chainChanged && !_lastChanged)
        _steadyAllocationsMax = std::max(_steadyAllocationsMax, static_cast<double>(allocations));
    _lastChanged = chainChanged;
}

void FrameStats::AddDrawnFrame(double frameMs, double drawCalls, double triangles) {
    _frameMs.Add(frameMs);
    _drawCalls.Add(drawCalls);
    _triangles.Add(triangles);
}

void FrameStats::AddPhases(const FramePhases& phases) {
    _inputMs.Add(phases.InputMs);
    _updateMs.Add(phases.UpdateMs);
    _physicsMs.Add(phases.PhysicsMs);
    _afterUpdateMs.Add(phases.AfterUpdateMs);
    _renderMs.Add(phases.RenderMs);
    _presentMs.Add(phases.PresentMs);
}

void FrameStats::AddTo(RunReport& report) const {
    report.Set("sim_ms_per_frame_median", _simMs.Median());
    report.Set("sim_ms_per_frame_p99", _simMs.Percentile(0.99));
    report.Set("allocs_per_frame_median", _allocations.Median());
    // Stays 0 when no frame qualified, as in a run shorter than the warm-up.
    report.Set("allocs_per_frame_max_steady", _steadyAllocationsMax);
    // AddPhases fills all six histograms together, so one count answers for them. Each median is
    // taken separately, so their sum need not equal frame_ms_median.
    if (_updateMs.Count() > 0) {
        report.Set("input_ms", _inputMs.Median());
        report.Set("update_ms", _updateMs.Median());
        report.Set("physics_ms", _physicsMs.Median());
        report.Set("after_update_ms", _afterUpdateMs.Median());
        report.Set("render_ms", _renderMs.Median());
        report.Set("present_ms", _presentMs.Median());
    }
    if (_frameMs.Count() > 0) {
        report.Set("frame_ms_median", _frameMs.Median());
        report.Set("draw_calls_median", _drawCalls.Median());
        report.Set("draw_calls_max", _drawCalls.Max());
        report.Set("triangles_median", _triangles.Median());
    }
}

}  // namespace mf
