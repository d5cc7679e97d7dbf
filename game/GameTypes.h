// Registers every component and asset type of the game, and the engine's, with the loader, and
// the game's named mesh shapes.
#pragma once

namespace mf {

void RegisterGameTypes();

}  // namespace mf
