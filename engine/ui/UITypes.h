#pragma once

namespace mf {

// Registers the UI components of this module with the loader: every type that a header
// of the folder declares with MF_TYPE; written by the build (cmake/TypeList.cmake).
void RegisterUITypes();

}  // namespace mf
