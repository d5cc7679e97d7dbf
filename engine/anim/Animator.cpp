#include "engine/anim/Animator.h"

namespace mf {

int Animator::StringToHash(std::string_view name) {
    // FNV-1a: stable across runs and platforms
    uint32_t h = 2166136261u;
    for (char c : name) {
        h ^= static_cast<uint8_t>(c);
        h *= 16777619u;
    }
    return static_cast<int>(h);
}

void Animator::SetFloat(int id, float value) {
    for (Parameter& p : _parameters)
        if (p.id == id) {
            p.value = value;
            return;
        }
    _parameters.push_back({id, value});
}

float Animator::GetFloat(int id) const {
    for (const Parameter& p : _parameters)
        if (p.id == id) return p.value;
    return 0.0f;
}

MF_REFLECT(Animator) {}

}  // namespace mf
