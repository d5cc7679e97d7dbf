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

double Percentile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0.0;
    size_t at = std::min(values.size() - 1, static_cast<size_t>(fraction * static_cast<double>(values.size())));
    std::nth_element(values.begin(), values.begin() + static_cast<long>(at), values.end());
    return values[at];
}

bool WriteReport(const RunReport& r, const std::string& target) {
    nlohmann::json j;
    j["frames"] = r.frames;
    j["wall_ms"] = r.wallMs;
    j["startup_ms"] = r.startupMs;
    j["sim_ms_per_frame_median"] = Median(r.simMsPerFrame);
    j["sim_ms_per_frame_p99"] = Percentile(r.simMsPerFrame, 0.99);
    j["allocs_per_frame_median"] = Median(r.allocsPerFrame);
    double steadyMax = 0;
    // The first frames start every component and warm the pools up; after that only field events
    // (and the next frame, in which the entered field's components start) may allocate.
    constexpr size_t WARM_UP_FRAMES = 10;
    for (size_t i = WARM_UP_FRAMES; i < r.allocsPerFrame.size(); ++i)
        if (!r.eventFrame[i] && !r.eventFrame[i - 1]) steadyMax = std::max(steadyMax, r.allocsPerFrame[i]);
    j["allocs_per_frame_max_steady"] = steadyMax;
    j["levels_completed"] = r.levelsCompleted;
    j["level"] = r.level;
    j["stars"] = r.stars;
    j["vegetables"] = r.vegetables;
    j["crates_crushed"] = r.cratesCrushed;
    j["carrots_sliced"] = r.carrotsSliced;
    j["saw_bonuses"] = r.sawBonuses;
    j["blades_cut"] = r.bladesCut;
    if (!r.frameMsPerFrame.empty()) {
        j["frame_ms_median"] = Median(r.frameMsPerFrame);
        j["draw_calls_median"] = Median(r.drawCallsPerFrame);
        j["triangles_median"] = Median(r.trianglesPerFrame);
    }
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
