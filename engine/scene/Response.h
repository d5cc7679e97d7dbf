// A list of method bindings set up in scene data (target object, component type, method, optional
// fixed argument), invoked in order. Channel listeners and buttons forward their payloads through
// these.
#pragma once

#include <string>
#include <type_traits>
#include <vector>

#include "engine/scene/Reflection.h"

namespace mf {

struct Binding {
    Ref<SceneObject> Target;
    const TypeInfo* Type = nullptr;
    const MethodInfo* Method = nullptr;
    bool HasArgument = false;  // a fixed argument replaces the payload
    Argument FixedArgument;
};

class ResponseBase {
public:
    std::vector<Binding> Bindings;

    // The payload kind the bindings may receive (None for lists without a payload).
    virtual Argument::Kind PayloadKind() const = 0;
    void RemapTargets(const RefMap& map);
    int Count() const { return static_cast<int>(Bindings.size()); }

    virtual ~ResponseBase() = default;

protected:
    void InvokeAll(const Argument& payload) const;
};

template <class Arg>
class Response : public ResponseBase {
public:
    using ArgumentType = Arg;

    Argument::Kind PayloadKind() const override {
        if constexpr (std::is_empty_v<Arg>)
            return Argument::Kind::None;
        else
            return detail::ArgumentKindOf<Arg>();
    }

    void Call(const Arg& value) const {
        if constexpr (std::is_empty_v<Arg>)
            InvokeAll(Argument{});
        else
            InvokeAll(Argument::Of(value));
    }
};

}  // namespace mf
