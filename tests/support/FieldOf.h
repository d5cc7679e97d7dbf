// A described field of a component or an asset, private ones included, reached by name: tests set
// designer values the way scene data sets them. A name the type does not describe throws, naming
// both, so the test fails there instead of writing through a null field.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/scene/Asset.h"
#include "engine/scene/Component.h"
#include "engine/scene/Reflection.h"

namespace mf::test {

inline const FieldInfo& DescribedField(const TypeInfo& type, std::string_view name) {
    const FieldInfo* f = type.FindField(name);
    if (!f) throw std::logic_error("no field " + std::string(name) + " on " + type.Name);
    return *f;
}

template <class F>
F& FieldOf(Component& c, std::string_view name) {
    return *static_cast<F*>(DescribedField(c.Type(), name).Access(static_cast<void*>(&c)));
}

template <class F>
F& FieldOf(Asset& a, std::string_view name) {
    return *static_cast<F*>(DescribedField(a.Type(), name).Access(static_cast<void*>(&a)));
}

}  // namespace mf::test
