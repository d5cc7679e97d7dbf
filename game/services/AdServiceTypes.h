#pragma once

namespace mf {

// Registers the advertising components (Interstitial, Rewarded).
void RegisterAdServiceTypes();

}  // namespace mf
