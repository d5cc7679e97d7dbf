/*
 * Enters the object components in the global type registry through one explicit call per type. A
 * header that defines two components needs two calls, as LightSplash.h does for LightSplash and
 * RunAway, so a component added to a header is not entered until its own call is added.
 */
#include "game/objects/ObjectTypes.h"

#include "engine/scene/TypeRegistry.h"
#include "game/objects/CrateInteruction.h"
#include "game/objects/CutInteruction.h"
#include "game/objects/DebugSawBonus.h"
#include "game/objects/FlyingStar.h"
#include "game/objects/LightSplash.h"
#include "game/objects/PlateSwitch.h"
#include "game/objects/SawBonus.h"
#include "game/objects/SlicingCarrot.h"
#include "game/objects/Spin.h"

namespace mf {

void RegisterObjectTypes() {
    TypeRegistry& r = TypeRegistry::Global();
    r.Register<Spin>();
    r.Register<CutInteruction>();
    r.Register<FlyingStar>();
    r.Register<CrateInteruction>();
    r.Register<CrateExplosion>();
    r.Register<SlicingCarrot>();
    r.Register<FlyingCarrotSlice>();
    r.Register<PlateSwitch>();
    r.Register<SawBonus>();
    r.Register<FlyingSaw>();
    r.Register<LightSplash>();
    r.Register<RunAway>();
    r.Register<DebugSawBonus>();
}

}  // namespace mf
