// The JSON summary a run writes at exit (--report).
#pragma once

#include <string>
#include <vector>

namespace mf {

struct RunReport {
    long long frames = 0;
    double wallMs = 0;
    double startupMs = 0;
    std::vector<double> simMsPerFrame;
    std::vector<double> allocsPerFrame;
    // Frames in which a field completed, a door closed or an object was created from a template
    // (a crate's entities, a flying saw, a field's new entities): their allocations (and those of
    // the frame after) are expected.
    std::vector<bool> eventFrame;
    int levelsCompleted = 0;
    int level = 0;
    int stars = 0;
    int vegetables = 0;
    int cratesCrushed = 0;
    int carrotsSliced = 0;
    int sawBonuses = 0;
    long long bladesCut = 0;
    // Windowed runs only: whole frames (events, simulation, drawing and the swap) and what was drawn.
    std::vector<double> frameMsPerFrame;
    std::vector<double> drawCallsPerFrame;
    std::vector<double> trianglesPerFrame;
};

double Median(std::vector<double> values);
double Percentile(std::vector<double> values, double fraction);
// Writes the report to `target` (a path, or "-" for standard output); false when it cannot be written.
bool WriteReport(const RunReport& report, const std::string& target);

}  // namespace mf
