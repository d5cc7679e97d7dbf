/*
 * Maps type names to borrowed TypeInfo pointers in one process-wide table; adding a name again
 * replaces its entry.
 */
#include "engine/scene/TypeRegistry.h"

namespace mf {

TypeRegistry& TypeRegistry::Global() {
    static TypeRegistry registry;
    return registry;
}

void TypeRegistry::Add(const TypeInfo& type) { _types[type.Name] = &type; }

const TypeInfo* TypeRegistry::Find(std::string_view name) const {
    auto it = _types.find(name);
    return it == _types.end() ? nullptr : it->second;
}

}  // namespace mf
