// A histogram of per-frame figures in fixed memory: a run of any length costs the same. Buckets are
// 1/64 of an octave wide, so a median or a p99 read from it is within 1.6 % of the exact one, and
// exact when a bucket holds one value only (every whole number below 64, such as allocation counts).
#pragma once

#include <array>
#include <cstdint>

namespace mf {

class Histogram {
public:
    static constexpr int BUCKETS_PER_OCTAVE = 64;
    // Values below 2^MIN_EXPONENT share the first bucket (with zero); those from 2^MAX_EXPONENT on
    // share the last.
    static constexpr int MIN_EXPONENT = -16;
    static constexpr int MAX_EXPONENT = 40;
    static constexpr int BUCKET_COUNT = (MAX_EXPONENT - MIN_EXPONENT) * BUCKETS_PER_OCTAVE + 2;

    // Negative values and NaN count as zero.
    void Add(double value);

    long long Count() const { return _count; }
    double Max() const { return _count ? _max : 0.0; }
    // The middle value; with an even count, the mean of the two middle values. 0 when empty.
    double Median() const;
    // The value at rank min(count - 1, fraction * count) in sorted order. 0 when empty.
    double Percentile(double fraction) const;

private:
    static int BucketOf(double value);
    // The value of rank `rank` (0-based, in sorted order): the mean of the values in its bucket.
    double AtRank(long long rank) const;

    std::array<uint32_t, BUCKET_COUNT> _counts{};
    std::array<double, BUCKET_COUNT> _sums{};
    long long _count = 0;
    double _min = 0;
    double _max = 0;
};

}  // namespace mf
