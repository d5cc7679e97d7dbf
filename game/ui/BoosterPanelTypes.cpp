/*
 * Enters both booster panel components, declared together in UIBoosterHandler.h, in the global
 * TypeRegistry.
 */
#include "game/ui/BoosterPanelTypes.h"

#include "engine/scene/TypeRegistry.h"
#include "game/ui/UIBoosterHandler.h"

namespace mf {

void RegisterBoosterPanelTypes() {
    TypeRegistry& r = TypeRegistry::Global();
    r.Register<UIBoosterHandler>();
    r.Register<UIBonusAvailable>();
}

}  // namespace mf
