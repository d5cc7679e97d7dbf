/*
 * Checks the median, percentile and maximum that Histogram gives against those of a fully sorted
 * list. Small whole numbers must match exactly, spread-out values only to within a relative
 * tolerance, and an empty histogram reads zero. The two helpers take their list by value, so
 * sorting leaves the caller's order alone, and they need at least one value.
 */
#include "app/Histogram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

namespace mf {
namespace {

// The figures a sorted list of every value gives: what the histogram stands in for.
double ExactMedian(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    // An even count has two middle values: {1, 2, 3, 4} gives (2 + 3) / 2 = 2.5.
    size_t mid = v.size() / 2;
    return v.size() % 2 ? v[mid] : (v[mid - 1] + v[mid]) / 2.0;
}

double ExactPercentile(std::vector<double> v, double fraction) {
    std::sort(v.begin(), v.end());
    // The position is rounded down and capped at the last value, so a fraction of 1 stays in
    // range. For 0.99 of 5 values it is 4, the largest; of 20001 values it is 19800.
    return v[std::min(v.size() - 1, static_cast<size_t>(fraction * static_cast<double>(v.size())))];
}

TEST(Histogram, EmptyReadsZero) {
    auto h = std::make_unique<Histogram>();
    EXPECT_EQ(h->Count(), 0);
    EXPECT_EQ(h->Median(), 0.0);
    EXPECT_EQ(h->Percentile(0.99), 0.0);
    EXPECT_EQ(h->Max(), 0.0);
}

TEST(Histogram, WholeNumbersBelowSixtyFourAreExact) {
    struct Case {
        std::vector<double> values;
        double median;
        double p99;
    };
    const Case cases[] = {
        {{0}, 0, 0}, {{3, 1, 2}, 2, 3}, {{0, 0, 0, 5}, 0, 5}, {{1, 2, 3, 4}, 2.5, 4}, {{63, 0, 17, 17, 40}, 17, 63},
    };
    for (const Case& c : cases) {
        auto h = std::make_unique<Histogram>();
        for (double v : c.values) h->Add(v);
        EXPECT_EQ(h->Median(), c.median);
        EXPECT_EQ(h->Percentile(0.99), c.p99);
        EXPECT_EQ(h->Median(), ExactMedian(c.values));
        EXPECT_EQ(h->Percentile(0.99), ExactPercentile(c.values, 0.99));
    }
}

TEST(Histogram, MillisecondsStayWithinABucketOfTheExactFigure) {
    // The fixed seed feeds the same random sequence on each run.
    std::mt19937 random(11);
    std::lognormal_distribution<double> frameMs(0.0, 1.5);
    std::vector<double> values;
    auto h = std::make_unique<Histogram>();
    for (int i = 0; i < 20001; ++i) {
        values.push_back(frameMs(random));
        h->Add(values.back());
    }
    // The error allowed grows with the value, so each check multiplies this share by the exact
    // figure.
    const double tolerance = 1.0 / Histogram::BUCKETS_PER_OCTAVE;
    EXPECT_NEAR(h->Median(), ExactMedian(values), ExactMedian(values) * tolerance);
    for (double fraction : {0.5, 0.9, 0.99})
        EXPECT_NEAR(h->Percentile(fraction), ExactPercentile(values, fraction),
                    ExactPercentile(values, fraction) * tolerance);
    // The maximum has to be the very value added, with no bucket rounding.
    EXPECT_EQ(h->Max(), *std::max_element(values.begin(), values.end()));
}

TEST(Histogram, OutOfRangeValuesStayInTheEndBucketsAndNeverLeaveTheSeenRange) {
    auto h = std::make_unique<Histogram>();
    h->Add(-4);    // counts as zero
    h->Add(1e-9);  // shares the zero bucket
    h->Add(1e15);  // beyond the last octave
    EXPECT_EQ(h->Count(), 3);
    // The middle one of the three is 1e-9, so the median must stay tiny despite the huge value
    // beside it.
    EXPECT_LT(h->Median(), 1e-8);
    EXPECT_EQ(h->Percentile(0.99), 1e15);
    EXPECT_EQ(h->Max(), 1e15);
}

}  // namespace
}  // namespace mf
