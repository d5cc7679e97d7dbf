#pragma once

namespace mf {

// Registers the components and assets of this module (every MF_TYPE of its headers) with the
// loader; written by the build.
void RegisterMowingTypes();

}  // namespace mf
