#pragma once

namespace mf {

// Registers the audio components and assets with the loader.
void RegisterAudioTypes();

}  // namespace mf
