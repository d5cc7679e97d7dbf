/*
 * Gathers a run's figures in a small list searched from the front, then turns them into indented
 * JSON and sends that text to a file or to standard output.
 */
#include "app/Report.h"

#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>

#include "engine/platform/Launch.h"

namespace mf {

void RunReport::Put(std::string_view key, Value value) {
    for (auto& [name, old] : _figures)
        if (name == key) {
            old = value;
            return;
        }
    _figures.emplace_back(std::string(key), value);
}

// The result points into the list, so setting a new key afterwards may leave it dangling.
const RunReport::Value* RunReport::Find(std::string_view key) const {
    for (const auto& [name, value] : _figures)
        if (name == key) return &value;
    return nullptr;
}

std::string RunReport::ToJson() const {
    nlohmann::json j = nlohmann::json::object();
    for (const auto& figure : _figures) std::visit([&](auto v) { j[figure.first] = v; }, figure.second);
    return j.dump(2) + "\n";
}

bool WriteReport(const RunReport& report, const std::string& target) {
    std::string text = report.ToJson();
    // A write error shows only when the text leaves the buffer (a full disk, /dev/full): flush first.
    if (target == "-") {
        std::cout << text << std::flush;
        ShowReport(text);
        return static_cast<bool>(std::cout);
    }
    std::ofstream out(target);
    out << text;
    // A target that failed to open has already set the fail bit, so one test after closing covers
    // both cases.
    out.close();
    return static_cast<bool>(out);
}

}  // namespace mf
