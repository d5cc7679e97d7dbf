#include "engine/ui/UICanvasGroup.h"

namespace mf {

MF_REFLECT(UICanvasGroup) {
    MF_FIELD(alpha);
    MF_FIELD(interactable);
    MF_FIELD(blocksPointer);
}

}  // namespace mf
