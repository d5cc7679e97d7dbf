// A keyed float curve designed in scene data. Between keys it is a cubic Hermite segment built from
// the keys' values and tangents; before the first key and after the last it holds the end values.
#pragma once

#include <vector>

namespace mf {

struct CurveKey {
    float Time = 0;
    float Value = 0;
    float InTangent = 0;
    float OutTangent = 0;
};

class Curve {
public:
    Curve() = default;
    explicit Curve(std::vector<CurveKey> keys);

    // A straight ramp from (t0, v0) to (t1, v1).
    static Curve Linear(float t0, float v0, float t1, float v1);
    static Curve Constant(float value);

    float Evaluate(float time) const;
    // The time of the last key (0 for an empty curve).
    float Length() const { return _keys.empty() ? 0.0f : _keys.back().Time; }
    const std::vector<CurveKey>& Keys() const { return _keys; }
    void SetKeys(std::vector<CurveKey> keys);

private:
    std::vector<CurveKey> _keys;  // sorted by time
};

}  // namespace mf
