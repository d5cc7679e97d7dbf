#pragma once

namespace mf {

// Registers this subsystem's components and assets with the loader.
void RegisterFieldTypes();

}  // namespace mf
