// Lets the banner's effects (the flare that sweeps the whole screen) show only while the banner
// itself is on screen: the canvas group on this object fades with the banner's distance from its
// resting place.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace mf {

class UICanvasGroup;
class UICompleteHandler;

class UIBannerGlow : public Component {
    MF_TYPE(UIBannerGlow)
public:
    void OnCreate() override;
    void OnAfterUpdate() override;

private:
    Ref<UICompleteHandler> _banner;
    Ref<UICanvasGroup> _group;
};

}  // namespace mf
