/*
 * Enters the player components, from CharacterControll to PauseMenu, in the one global
 * TypeRegistry, so a single call makes the whole group known to it.
 */
#include "game/player/PlayerTypes.h"

#include "engine/scene/TypeRegistry.h"
#include "game/player/CharacterControll.h"
#include "game/player/IKSetup.h"
#include "game/player/PauseMenu.h"
#include "game/player/PlayerInput.h"
#include "game/player/UIJoyStick.h"

namespace mf {

void RegisterPlayerTypes() {
    TypeRegistry& r = TypeRegistry::Global();
    r.Register<CharacterControll>();
    r.Register<IKSetup>();
    r.Register<PlayerInput>();
    r.Register<UIJoyStick>();
    r.Register<PauseMenu>();
}

}  // namespace mf
