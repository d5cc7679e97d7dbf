/*
 * Adds the clip set asset and the four sound components to the global type registry; a new sound
 * type needs its own call here.
 */
#include "game/audio/SoundTypes.h"

#include "engine/scene/TypeRegistry.h"
#include "game/audio/AudioClipsData.h"
#include "game/audio/LevelSoundsHandler.h"
#include "game/audio/LoopSoundHandler.h"
#include "game/audio/MowingSoundHandler.h"
#include "game/audio/StepSoundsHandler.h"

namespace mf {

void RegisterSoundTypes() {
    TypeRegistry& r = TypeRegistry::Global();
    r.Register<AudioClipsData>();
    r.Register<LevelSoundsHandler>();
    r.Register<LoopSoundHandler>();
    r.Register<MowingSoundHandler>();
    r.Register<StepSoundsHandler>();
}

}  // namespace mf
