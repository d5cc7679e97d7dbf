// Lets the banner's effects (the flare that sweeps the whole screen) show only while the banner
// itself is on screen and only over it: the canvas group on this object fades with the banner's
// distance from its resting place, and with the flare's distance from the middle of the ribbon, so
// the flare shines across the ribbon and is gone before it leaves it, at any screen shape.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace mf {

class UICanvasGroup;
class UIRect;
class UICompleteHandler;

class UIBannerGlow : public Component {
    MF_TYPE(UIBannerGlow)
public:
    void OnCreate() override;
    void OnAfterUpdate() override;

private:
    Ref<UICompleteHandler> _banner;
    Ref<UIRect> _ribbon;  // what the flare stays inside
    Ref<UIRect> _flare;
    Ref<UICanvasGroup> _group;
};

}  // namespace mf
