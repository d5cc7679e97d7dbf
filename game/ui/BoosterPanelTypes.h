#pragma once

namespace mf {

// Registers the booster panel's components (UIBoosterHandler, UIBonusAvailable).
void RegisterBoosterPanelTypes();

}  // namespace mf
