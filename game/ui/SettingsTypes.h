#pragma once

namespace mf {

// Registers the player's settings with the loader.
void RegisterSettingsTypes();

}  // namespace mf
