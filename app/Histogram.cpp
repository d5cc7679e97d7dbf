/*
 * Sorts values into logarithmic buckets that each keep a count and a sum, so a rank is found by
 * walking the counts and answered with its bucket's mean.
 */
#include "app/Histogram.h"

#include <algorithm>
#include <cmath>

namespace mf {

int Histogram::BucketOf(double value) {
    if (!(value >= std::ldexp(1.0, MIN_EXPONENT))) return 0;
    int exponent = 0;
    double mantissa = std::frexp(value, &exponent);  // value = mantissa * 2^exponent, mantissa in [0.5, 1)
    // For 3.0, frexp gives 0.75 and exponent 2, so the octave is 17, the step 32 and the bucket 1
    // + 17 * 64 + 32 = 1121.
    int octave = exponent - 1 - MIN_EXPONENT;
    if (octave >= MAX_EXPONENT - MIN_EXPONENT) return BUCKET_COUNT - 1;
    int step = std::min(BUCKETS_PER_OCTAVE - 1, static_cast<int>((mantissa * 2.0 - 1.0) * BUCKETS_PER_OCTAVE));
    return 1 + octave * BUCKETS_PER_OCTAVE + step;
}

void Histogram::Add(double value) {
    if (!(value > 0.0)) value = 0.0;
    int bucket = BucketOf(value);
    ++_counts[bucket];
    _sums[bucket] += value;
    _min = _count ? std::min(_min, value) : value;
    _max = _count ? std::max(_max, value) : value;
    ++_count;
}

double Histogram::AtRank(long long rank) const {
    long long seen = 0;
    for (int b = 0; b < BUCKET_COUNT; ++b) {
        seen += _counts[b];
        // The clamp keeps rounding in the sum from moving the mean outside the values seen.
        if (rank < seen) return std::clamp(_sums[b] / _counts[b], _min, _max);
    }
    return _max;
}

double Histogram::Median() const {
    if (_count == 0) return 0.0;
    long long mid = _count / 2;
    if (_count % 2 == 1) return AtRank(mid);
    return (AtRank(mid - 1) + AtRank(mid)) / 2.0;
}

double Histogram::Percentile(double fraction) const {
    if (_count == 0) return 0.0;
    // With 250 values the p99 is rank 247, cut down from 247.5; a fraction of 1 is held to the
    // last rank.
    long long at = std::min(_count - 1, static_cast<long long>(fraction * static_cast<double>(_count)));
    return AtRank(std::max(0LL, at));
}

}  // namespace mf
