#pragma once

namespace mf {

// Registers the animation components and assets of this module with the loader: every type that a header
// of the folder declares with MF_TYPE; written by the build (cmake/TypeList.cmake).
void RegisterAnimTypes();

}  // namespace mf
