// Registers the HUD's component types.
#pragma once

namespace mf {

void RegisterHudTypes();

}  // namespace mf
