// Registers every component and asset type of the game with the loader.
#pragma once

namespace mf {

void RegisterGameTypes();

}  // namespace mf
