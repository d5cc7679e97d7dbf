/*
 * Describes the event channels and their listeners for scene data: a listener stores its channel
 * and response, while channels list no fields because subscriptions are made at run time.
 */
#include "game/core/GameEvent.h"

#include "game/core/GameEventListener.h"

namespace mf {

MF_REFLECT(VoidEvent) {}
MF_REFLECT(IntEvent) {}
MF_REFLECT(BoolEvent) {}
MF_REFLECT(ComponentEvent) {}

MF_REFLECT(VoidListener) {
    MF_FIELD(gameEvent);
    MF_FIELD(eventResponse);
}
MF_REFLECT(IntListener) {
    MF_FIELD(gameEvent);
    MF_FIELD(eventResponse);
}
MF_REFLECT(BoolListener) {
    MF_FIELD(gameEvent);
    MF_FIELD(eventResponse);
}
MF_REFLECT(ComponentListener) {
    MF_FIELD(gameEvent);
    MF_FIELD(eventResponse);
}

}  // namespace mf
