#include "app/Report.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>

namespace mf {

double Median(std::vector<double> values) {
    if (values.empty()) return 0.0;
    size_t mid = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + static_cast<long>(mid), values.end());
    double upper = values[mid];
    if (values.size() % 2 == 1) return upper;
    double lower = *std::max_element(values.begin(), values.begin() + static_cast<long>(mid));
    return (lower + upper) / 2.0;
}

bool WriteReport(const RunReport& r, const std::string& target) {
    nlohmann::json j;
    j["frames"] = r.frames;
    j["wall_ms"] = r.wallMs;
    j["startup_ms"] = r.startupMs;
    j["sim_ms_per_frame_median"] = Median(r.simMsPerFrame);
    std::string text = j.dump(2) + "\n";
    if (target == "-") {
        std::cout << text << std::flush;
        return true;
    }
    std::ofstream out(target);
    out << text;
    return static_cast<bool>(out);
}

}  // namespace mf
