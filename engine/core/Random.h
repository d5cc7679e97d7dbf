// The engine's shared random generator. Every random draw of the game comes from here, so one seed
// (--seed) makes a whole run repeatable.
#pragma once

#include <cstdint>
#include <random>

namespace mf {

class Random {
public:
    explicit Random(uint64_t seed = 0x5EED) : _engine(seed) {}

    void Seed(uint64_t seed) { _engine.seed(seed); }
    // Uniform float in the closed range [min, max]. Inline: a field's grass takes some 100,000 of
    // these at start-up.
    float Range(float min, float max) {
        // 24 random bits over a closed grid, so both ends can come up.
        uint64_t bits = _engine() >> 40;
        float u = static_cast<float>(bits) / static_cast<float>((1u << 24) - 1);
        return min + (max - min) * u;
    }
    // Uniform int in the half-open range [min, max); returns min when the range is empty.
    int Range(int min, int max);
    // Uniform float in [0, 1].
    float Value() { return Range(0.0f, 1.0f); }

    // The one generator shared by the whole process.
    static Random& Shared();

private:
    std::mt19937_64 _engine;
};

}  // namespace mf
