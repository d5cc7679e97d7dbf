#include "game/objects/ObjectTypes.h"

#include "engine/scene/TypeRegistry.h"

namespace mf {

void RegisterObjectTypes() {
    [[maybe_unused]] TypeRegistry& r = TypeRegistry::Global();
}

}  // namespace mf
