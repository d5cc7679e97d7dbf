// The animation controller of a character: float parameters by hashed name (the pose itself is
// driven by these in the animation system).
#pragma once

#include <string_view>
#include <vector>

#include "engine/scene/Component.h"

namespace mf {

class Animator : public Component {
    MF_TYPE(Animator)
public:
    // A stable hash of a parameter name, so per-frame code need not pass strings.
    static int StringToHash(std::string_view name);

    void SetFloat(int id, float value);
    void SetFloat(std::string_view name, float value) { SetFloat(StringToHash(name), value); }
    float GetFloat(int id) const;
    float GetFloat(std::string_view name) const { return GetFloat(StringToHash(name)); }

private:
    struct Parameter {
        int id;
        float value;
    };
    std::vector<Parameter> _parameters;
};

}  // namespace mf
