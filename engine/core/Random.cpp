/*
 * Draws ints as a remainder over a 64-bit span, so max minus min cannot overflow an int.
 */
#include "engine/core/Random.h"

namespace mf {

int Random::Range(int min, int max) {
    if (max <= min) return min;
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max) - min);
    return static_cast<int>(min + static_cast<int64_t>(_engine() % span));
}

Random& Random::Shared() {
    static Random shared;
    return shared;
}

}  // namespace mf
