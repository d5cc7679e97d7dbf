// The JSON summary a run writes at exit (--report): named figures, each a whole number or not.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace mf {

class RunReport {
public:
    using Value = std::variant<long long, double>;

    // Sets a figure; setting one again replaces it.
    void Set(std::string_view key, long long value) { Put(key, value); }
    void Set(std::string_view key, int value) { Put(key, static_cast<long long>(value)); }
    void Set(std::string_view key, double value) { Put(key, value); }

    const Value* Find(std::string_view key) const;
    // The report as a JSON object, keys in alphabetical order.
    std::string ToJson() const;

private:
    void Put(std::string_view key, Value value);

    std::vector<std::pair<std::string, Value>> _figures;
};

// Writes the report to `target` (a path, or "-" for standard output); false when it cannot be written.
bool WriteReport(const RunReport& report, const std::string& target);

}  // namespace mf
