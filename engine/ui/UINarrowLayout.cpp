/*
 * Switches a rectangle between its designed placement and a narrow one as the canvas width crosses
 * a limit. OnCreate stores the designed placement, and Apply, run again at each update, compares
 * the canvas with the limit. Fitting is worked out afterwards, from whichever placement is then in
 * force.
 */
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
    // Must be saved before Apply, which may overwrite these fields at once.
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
    const Rect2 area = canvas->CanvasRect();
    const bool narrow = NarrowBelow > 0 && area.Width < NarrowBelow;
    // Written only on a change, so between switches other code may move the rectangle.
    if (narrow != _narrow) {
        Put(*rect,
            narrow ? Placement{NarrowAnchorMin, NarrowAnchorMax, NarrowPivot, NarrowPosition, NarrowSize} : _wide);
        _narrow = narrow;
    }
    if (Fit) {
        // With a margin of 20, a 400-unit width on a 360-unit canvas gives 320 / 400 = 0.8.
        // Starting from 1 means it never enlarges.
        const Vec2 size = rect->SizeOffset;
        float scale = 1;
        if (size.x > 0) scale = std::min(scale, std::max(area.Width - 2 * FitMargin, 0.0f) / size.x);
        if (size.y > 0) scale = std::min(scale, std::max(area.Height - 2 * FitMargin, 0.0f) / size.y);
        rect->LayoutScale = scale;
    }
}

MF_REFLECT(UINarrowLayout) {
    MF_FIELD(NarrowBelow);
    MF_FIELD(NarrowAnchorMin);
    MF_FIELD(NarrowAnchorMax);
    MF_FIELD(NarrowPivot);
    MF_FIELD(NarrowPosition);
    MF_FIELD(NarrowSize);
    MF_FIELD(Fit);
    MF_FIELD(FitMargin);
}

}  // namespace mf
