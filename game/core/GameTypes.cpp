#include "game/core/GameTypes.h"

#include "engine/scene/TypeRegistry.h"
#include "game/core/GameEventListener.h"

namespace mf {

void RegisterGameTypes() {
    TypeRegistry& r = TypeRegistry::Global();
    r.Register<VoidEvent>();
    r.Register<IntEvent>();
    r.Register<BoolEvent>();
    r.Register<ComponentEvent>();
    r.Register<VoidListener>();
    r.Register<IntListener>();
    r.Register<BoolListener>();
    r.Register<ComponentListener>();
}

}  // namespace mf
