#include "engine/core/Random.h"

namespace mf {

float Random::Range(float min, float max) {
    // 24 random bits over a closed grid, so both ends can come up.
    uint64_t bits = _engine() >> 40;
    float u = static_cast<float>(bits) / static_cast<float>((1u << 24) - 1);
    return min + (max - min) * u;
}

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
