/*
 * Enters both advertising components in the one global TypeRegistry with a single call.
 */
#include "game/services/AdServiceTypes.h"

#include "engine/scene/TypeRegistry.h"
#include "game/services/Interstitial.h"
#include "game/services/Rewarded.h"

namespace mf {

void RegisterAdServiceTypes() {
    TypeRegistry& r = TypeRegistry::Global();
    r.Register<Interstitial>();
    r.Register<Rewarded>();
}

}  // namespace mf
