#pragma once

namespace mf {

// Registers the render components and assets with the loader.
void RegisterRenderTypes();

}  // namespace mf
