#include "game/player/PlayerTypes.h"

#include "engine/scene/TypeRegistry.h"
#include "game/player/CharacterControll.h"

namespace mf {

void RegisterPlayerTypes() {
    TypeRegistry& r = TypeRegistry::Global();
    r.Register<CharacterControll>();
}

}  // namespace mf
