#pragma once

namespace mf {

// Registers the UI components with the loader.
void RegisterUITypes();

}  // namespace mf
