/*
 * Adds GameSettings to the global type registry, apart from the HUD's types.
 */
#include "game/ui/SettingsTypes.h"

#include "engine/scene/TypeRegistry.h"
#include "game/ui/GameSettings.h"

namespace mf {

void RegisterSettingsTypes() { TypeRegistry::Global().Register<GameSettings>(); }

}  // namespace mf
