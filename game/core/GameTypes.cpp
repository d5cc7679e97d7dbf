/*
 * Fills the global type registry in one call, so that the loader knows the engine's and the game's
 * components and assets. The engine subsystems go first, then the event channels, their listeners
 * and the level manager, then the game's own subsystems. Most groups come in through a
 * registration function of their own; a few types are registered directly.
 */
#include "game/core/GameTypes.h"

#include "engine/anim/AnimTypes.h"
#include "engine/audio/AudioTypes.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/render/RenderTypes.h"
#include "engine/scene/TypeRegistry.h"
#include "engine/ui/UITypes.h"
#include "game/audio/SoundTypes.h"
#include "game/core/GameEventListener.h"
#include "game/field/FieldTypes.h"
#include "game/level/LevelManager.h"
#include "game/mowing/MowingTypes.h"
#include "game/objects/ObjectTypes.h"
#include "game/player/PlayerTypes.h"
#include "game/services/AdServiceTypes.h"
#include "game/services/AnaliticEventsHandler.h"
#include "game/ui/BoosterPanelTypes.h"
#include "game/ui/HudTypes.h"
#include "game/ui/SettingsTypes.h"

namespace mf {

void RegisterGameTypes() {
    RegisterRenderTypes();
    RegisterUITypes();
    RegisterPhysicsTypes();
    RegisterAudioTypes();
    RegisterAnimTypes();
    TypeRegistry& r = TypeRegistry::Global();
    // The channel types arrive through GameEventListener.h. A new payload type needs both its
    // channel and its listener in this list.
    r.Register<VoidEvent>();
    r.Register<IntEvent>();
    r.Register<BoolEvent>();
    r.Register<ComponentEvent>();
    r.Register<VoidListener>();
    r.Register<IntListener>();
    r.Register<BoolListener>();
    r.Register<ComponentListener>();
    r.Register<LevelManager>();
    RegisterFieldTypes();
    RegisterMowingTypes();
    RegisterObjectTypes();
    RegisterPlayerTypes();
    RegisterHudTypes();
    RegisterSoundTypes();
    RegisterSettingsTypes();
    RegisterAdServiceTypes();
    r.Register<AnaliticEventsHandler>();
    RegisterBoosterPanelTypes();
}

}  // namespace mf
