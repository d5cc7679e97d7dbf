/*
 * Gathers all type registration behind one call that start-up code can make: the engine modules'
 * functions run first, then the game's own folders. It holds no state and reports no result, so a
 * new module's types are registered through this path only once its function is added to the list.
 */
#include "game/GameTypes.h"

#include "engine/anim/AnimTypes.h"
#include "engine/audio/AudioTypes.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/render/RenderTypes.h"
#include "engine/ui/UITypes.h"
#include "game/audio/SoundTypes.h"
#include "game/core/CoreTypes.h"
#include "game/field/FieldTypes.h"
#include "game/level/LevelTypes.h"
#include "game/mowing/MowingTypes.h"
#include "game/objects/FieldObjectShapes.h"
#include "game/objects/ObjectTypes.h"
#include "game/player/PlayerTypes.h"
#include "game/services/ServiceTypes.h"
#include "game/ui/HudTypes.h"

namespace mf {

void RegisterGameTypes() {
    RegisterRenderTypes();
    RegisterUITypes();
    RegisterPhysicsTypes();
    RegisterAudioTypes();
    RegisterAnimTypes();
    RegisterCoreTypes();
    RegisterFieldTypes();
    RegisterLevelTypes();
    RegisterServiceTypes();
    RegisterHudTypes();
    RegisterPlayerTypes();
    RegisterMowingTypes();
    RegisterObjectTypes();
    RegisterFieldObjectShapes();
    RegisterSoundTypes();
}

}  // namespace mf
