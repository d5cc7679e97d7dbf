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
    // Uniform float in the closed range [min, max].
    float Range(float min, float max);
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
