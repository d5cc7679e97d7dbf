#include "engine/ui/UIRect.h"

#include <algorithm>
#include <cmath>

#include "engine/render/Screen.h"
#include "engine/scene/SceneObject.h"

namespace mf {

float Canvas::ScaleFactor() const {
    float w = static_cast<float>(Screen::width) / referenceResolution.x;
    float h = static_cast<float>(Screen::height) / referenceResolution.y;
    // blend in log space so that halving and doubling balance out
    return std::exp(std::log(w) * (1.0f - matchWidthOrHeight) + std::log(h) * matchWidthOrHeight);
}

Rect2 Canvas::CanvasRect() const {
    float s = ScaleFactor();
    return {0, 0, static_cast<float>(Screen::width) / s, static_cast<float>(Screen::height) / s};
}

Canvas* UIRect::FindCanvas() const { return GetObject().GetComponentInParent<Canvas>(); }

Rect2 UIRect::ParentRect() const {
    SceneObject* parent = GetObject().Parent();
    if (parent) {
        if (auto* r = parent->GetComponent<UIRect>()) return r->LocalRect();
        if (auto* c = parent->GetComponent<Canvas>()) return c->CanvasRect();
    }
    return {0, 0, static_cast<float>(Screen::width), static_cast<float>(Screen::height)};
}

Rect2 UIRect::LocalRect() const {
    Rect2 p = ParentRect();
    Vec2 aMin{p.x + anchorMin.x * p.width, p.y + anchorMin.y * p.height};
    Vec2 aMax{p.x + anchorMax.x * p.width, p.y + anchorMax.y * p.height};
    Vec2 size = (aMax - aMin) + sizeDelta;
    Vec2 pivotPos{aMin.x + (aMax.x - aMin.x) * pivot.x + anchoredPosition.x,
                  aMin.y + (aMax.y - aMin.y) * pivot.y + anchoredPosition.y};
    return {pivotPos.x - pivot.x * size.x, pivotPos.y - pivot.y * size.y, size.x, size.y};
}

void UIRect::GetWorldCorners(Vec3 corners[4]) const {
    Rect2 r = LocalRect();
    Vec2 pivotPos{r.x + pivot.x * r.width, r.y + pivot.y * r.height};
    Vec3 scale = GetTransform().LocalScale();
    Canvas* canvas = FindCanvas();
    float s = canvas ? canvas->ScaleFactor() : 1.0f;
    const Vec2 local[4] = {{r.x, r.y}, {r.x, r.y + r.height}, {r.x + r.width, r.y + r.height}, {r.x + r.width, r.y}};
    for (int i = 0; i < 4; ++i) {
        Vec2 p{pivotPos.x + (local[i].x - pivotPos.x) * scale.x, pivotPos.y + (local[i].y - pivotPos.y) * scale.y};
        corners[i] = {p.x * s, p.y * s, 0};
    }
}

Rect2 UIRect::ScreenRect() const {
    Vec3 c[4];
    GetWorldCorners(c);
    return {std::min(c[0].x, c[2].x), std::min(c[0].y, c[2].y), std::fabs(c[2].x - c[0].x), std::fabs(c[2].y - c[0].y)};
}

MF_REFLECT(Canvas) {
    MF_FIELD(referenceResolution);
    MF_FIELD(matchWidthOrHeight);
}

MF_REFLECT(UIRect) {
    MF_FIELD(anchorMin);
    MF_FIELD(anchorMax);
    MF_FIELD(pivot);
    MF_FIELD(anchoredPosition);
    MF_FIELD(sizeDelta);
}

}  // namespace mf
