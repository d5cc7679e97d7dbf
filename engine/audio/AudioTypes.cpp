/*
 * Adds the audio clip and audio source types to the global TypeRegistry.
 */
#include "engine/audio/AudioTypes.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/scene/TypeRegistry.h"

namespace mf {

void RegisterAudioTypes() {
    TypeRegistry& r = TypeRegistry::Global();
    r.Register<AudioClip>();
    r.Register<AudioSource>();
}

}  // namespace mf
