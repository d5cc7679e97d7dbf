#include "game/ui/UIBannerGlow.h"

#include <cmath>

#include "engine/core/Math.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/UICanvasGroup.h"
#include "engine/ui/UIRect.h"
#include "game/ui/UICompleteHandler.h"

namespace mf {

void UIBannerGlow::OnCreate() { _group = GetObject().FindComponent<UICanvasGroup>(); }

void UIBannerGlow::OnAfterUpdate() {
    UICanvasGroup* group = _group.Get();
    UICompleteHandler* banner = _banner.Get();
    if (!group || !banner) return;
    const UIRect* rect = banner->GetObject().FindComponent<UIRect>();
    if (!rect) return;
    // Full at the resting place, gone half a screen away from it.
    const float canvasWidth = static_cast<float>(GetScene().Screen().Width) / std::max(rect->WorldScale().x, 1e-6f);
    const float away = std::fabs(rect->AnchoredPosition.x - banner->TargetPosition().x);
    float alpha = 1 - Clamp01(away / (0.5f * canvasWidth * rect->GetTransform().LocalScale().x));
    const UIRect* ribbon = _ribbon.Get();
    const UIRect* flare = _flare.Get();
    if (ribbon && flare) {
        // Full while the whole flare lies over the ribbon, fading out as it reaches the ends.
        const Rect2 r = ribbon->ScreenRect();
        const Rect2 f = flare->ScreenRect();
        const float half = 0.5f * f.Width;
        const float fromEnd = std::min(f.x + half - r.x, r.x + r.Width - (f.x + half));
        alpha *= Clamp01((fromEnd - half) / std::max(half, 1.0f));
    }
    group->Alpha = alpha;
}

MF_REFLECT(UIBannerGlow) {
    MF_FIELD(_banner);
    MF_FIELD(_ribbon);
    MF_FIELD(_flare);
}

}  // namespace mf
