/*
 * Exposes the group's settings to reflection; UISystem and UIButton apply them.
 */
#include "engine/ui/UICanvasGroup.h"

namespace mf {

MF_REFLECT(UICanvasGroup) {
    MF_FIELD(Alpha);
    MF_FIELD(Interactable);
    MF_FIELD(BlocksPointer);
}

}  // namespace mf
