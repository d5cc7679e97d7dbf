// The game's own folder in the user's data folder: the save and its neighbours live there unless the
// command line names another save.
#pragma once

#include <filesystem>

#include "engine/prefs/Prefs.h"

namespace mf {

// $XDG_DATA_HOME/mowfield, falling back to $HOME/.local/share/mowfield. Throws PrefsError without
// a home folder.
inline std::filesystem::path GameFolder() { return Prefs::UserDataFolder() / "mowfield"; }

}  // namespace mf
