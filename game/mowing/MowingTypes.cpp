#include "game/mowing/MowingTypes.h"

#include "engine/scene/TypeRegistry.h"

namespace mf {

void RegisterMowingTypes() {
    [[maybe_unused]] TypeRegistry& r = TypeRegistry::Global();
}

}  // namespace mf
