#pragma once

namespace mf {

// Registers the animation components and assets with the loader.
void RegisterAnimTypes();

}  // namespace mf
