// Registers the physics component types by name, for scene data.
#pragma once

namespace mf {

void RegisterPhysicsTypes();

}  // namespace mf
