#pragma once

namespace mf {

// Registers the clip sets and the game's sound components with the loader.
void RegisterSoundTypes();

}  // namespace mf
