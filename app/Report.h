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
};

double Median(std::vector<double> values);
// Writes the report to `target` (a path, or "-" for standard output); false when it cannot be written.
bool WriteReport(const RunReport& report, const std::string& target);

}  // namespace mf
