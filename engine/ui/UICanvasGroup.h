// Fades, locks or lets the pointer through a whole subtree of the UI at once: its alpha multiplies
// every graphic below it, a non-interactable group makes every button below it non-interactable,
// and a group that does not block raycasts makes its graphics invisible to the pointer. Groups
// nest: alphas multiply, the flags must hold all the way up.
#pragma once

#include "engine/scene/Component.h"

namespace mf {

class UICanvasGroup : public Component {
    MF_TYPE(UICanvasGroup)
public:
    float Alpha = 1;
    bool Interactable = true;
    bool BlocksPointer = true;
};

}  // namespace mf
