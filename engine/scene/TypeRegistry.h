// Component and asset types by name, for the loader. Each module registers its types at start-up
// (RegisterRenderTypes, RegisterPhysicsTypes, ..., RegisterGameTypes); nothing relies on static
// initialisation order.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "engine/scene/Reflection.h"

namespace mf {

class TypeRegistry {
public:
    static TypeRegistry& Global();

    template <class T>
    void Register() {
        Add(TypeOf<T>());
    }
    void Add(const TypeInfo& type);
    const TypeInfo* Find(std::string_view name) const;

private:
    std::map<std::string, const TypeInfo*, std::less<>> _types;
};

}  // namespace mf
