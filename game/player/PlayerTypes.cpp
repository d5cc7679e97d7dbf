#include "game/player/PlayerTypes.h"

#include "engine/scene/TypeRegistry.h"

namespace mf {

void RegisterPlayerTypes() {
    [[maybe_unused]] TypeRegistry& r = TypeRegistry::Global();
}

}  // namespace mf
