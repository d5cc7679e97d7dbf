#include "game/objects/ObjectTypes.h"

#include "engine/scene/TypeRegistry.h"
#include "game/objects/Spin.h"
#include "game/objects/CutInteruction.h"
#include "game/objects/FlyingStar.h"

namespace mf {

void RegisterObjectTypes() {
    TypeRegistry& r = TypeRegistry::Global();
    r.Register<Spin>();
    r.Register<CutInteruction>();
    r.Register<FlyingStar>();
}

}  // namespace mf
