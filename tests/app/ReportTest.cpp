/*
 * Checks the JSON text a RunReport produces, and that WriteReport puts that same text in a file or
 * returns false when it cannot.
 */
#include "app/Report.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace mf {
namespace {

TEST(RunReport, WritesEveryFigureAsJsonWithWholeNumbersKeptWhole) {
    RunReport report;
    report.Set("frames", 600LL);
    report.Set("wall_ms", 12.5);
    report.Set("level", 3);
    report.Set("level", 4);  // a second write replaces the first
    // The keys come out in alphabetical order, not in the order they were set: level was set last
    // but stands before wall_ms.
    EXPECT_EQ(report.ToJson(), "{\n  \"frames\": 600,\n  \"level\": 4,\n  \"wall_ms\": 12.5\n}\n");
}

TEST(RunReport, WritesToAFileAndSaysWhenItCannot) {
    RunReport report;
    report.Set("stars", 7);
    const test::TempFolder folder("report");
    const std::filesystem::path file = folder / "report.json";
    ASSERT_TRUE(WriteReport(report, file.string()));
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), report.ToJson());
    std::filesystem::remove(file);
    // The folder does not exist, so the file cannot be opened; the failure must come back as
    // false.
    EXPECT_FALSE(WriteReport(report, "/nonexistent-folder/report.json"));
}

}  // namespace
}  // namespace mf
