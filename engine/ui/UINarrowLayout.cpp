#include "engine/ui/UINarrowLayout.h"

#include <algorithm>

#include "engine/scene/SceneObject.h"
#include "engine/ui/UIRect.h"

namespace mf {

namespace {

const Canvas* CanvasAbove(const SceneObject& o) {
    for (const SceneObject* p = o.Parent(); p; p = p->Parent())
        if (const auto* c = p->FindComponent<Canvas>()) return c;
    return nullptr;
}

}  // namespace

void UINarrowLayout::OnCreate() {
    if (const UIRect* r = GetObject().FindComponent<UIRect>())
        _wide = {r->AnchorMin, r->AnchorMax, r->Pivot, r->AnchoredPosition, r->SizeOffset};
    Apply();
}

void UINarrowLayout::Put(UIRect& rect, const Placement& p) {
    rect.AnchorMin = p.AnchorMin;
    rect.AnchorMax = p.AnchorMax;
    rect.Pivot = p.Pivot;
    rect.AnchoredPosition = p.Position;
    rect.SizeOffset = p.Size;
}

void UINarrowLayout::Apply() {
    UIRect* rect = GetObject().FindComponent<UIRect>();
    const Canvas* canvas = CanvasAbove(GetObject());
    if (!rect || !canvas) return;
    const float width = canvas->CanvasRect().Width;
    const bool narrow = NarrowBelow > 0 && width < NarrowBelow;
    if (narrow != _narrow) {
        Put(*rect,
            narrow ? Placement{NarrowAnchorMin, NarrowAnchorMax, NarrowPivot, NarrowPosition, NarrowSize} : _wide);
        _narrow = narrow;
    }
    if (FitWidth > 0) rect->LayoutScale = std::min(1.0f, std::max(width - 2 * FitMargin, 0.0f) / FitWidth);
}

MF_REFLECT(UINarrowLayout) {
    MF_FIELD(NarrowBelow);
    MF_FIELD(NarrowAnchorMin);
    MF_FIELD(NarrowAnchorMax);
    MF_FIELD(NarrowPivot);
    MF_FIELD(NarrowPosition);
    MF_FIELD(NarrowSize);
    MF_FIELD(FitWidth);
    MF_FIELD(FitMargin);
}

}  // namespace mf
