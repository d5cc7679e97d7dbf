/*
 * Enters the mowing components in the global type registry, one call per class.
 */
#include "game/mowing/MowingTypes.h"

#include "engine/scene/TypeRegistry.h"
#include "game/mowing/CarHandler.h"
#include "game/mowing/CustomInitialize.h"
#include "game/mowing/FrustumCulling.h"
#include "game/mowing/GrassMower.h"
#include "game/mowing/GrassMowingParticles.h"
#include "game/mowing/GrassPush.h"
#include "game/mowing/GrassPusher.h"
#include "game/mowing/GrassScrapsRemove.h"
#include "game/mowing/InGrassTrigger.h"
#include "game/mowing/MeshVerticesToSceneObjects.h"
#include "game/mowing/PushBlit.h"
#include "game/mowing/ShadowBlit.h"
#include "game/mowing/TMP.h"

namespace mf {

// Register is a template that takes the class itself, so each type listed here needs its full
// header included above. A component added to this group needs both lines, the include and the
// call, or the registry will not get it from here.
void RegisterMowingTypes() {
    TypeRegistry& r = TypeRegistry::Global();
    r.Register<GrassMower>();
    r.Register<GrassScrapsRemove>();
    r.Register<ShadowBlit>();
    r.Register<GrassPush>();
    r.Register<GrassPusher>();
    r.Register<PushBlit>();
    r.Register<FrustumCulling>();
    r.Register<InGrassTrigger>();
    r.Register<CustomInitialize>();
    r.Register<TMP>();
    r.Register<GrassMowingParticles>();
    r.Register<CarHandler>();
    r.Register<MeshVerticesToSceneObjects>();
}

}  // namespace mf
