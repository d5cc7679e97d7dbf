#include "engine/ui/UIRect.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/SceneObject.h"
#include "engine/ui/UISystem.h"

namespace mf {

bool UIFrame::Unapply(Vec2 screen, Vec2& local) const {
    float det = xAxis.x * yAxis.y - xAxis.y * yAxis.x;
    if (std::fabs(det) < 1e-12f) return false;
    Vec2 d = screen - origin;
    local = {(d.x * yAxis.y - d.y * yAxis.x) / det, (xAxis.x * d.y - xAxis.y * d.x) / det};
    return true;
}

UIFrame UIFrame::Compose(const UIFrame& inner) const {
    return {Apply(inner.origin), xAxis * inner.xAxis.x + yAxis * inner.xAxis.y,
            xAxis * inner.yAxis.x + yAxis * inner.yAxis.y};
}

float Canvas::ScaleFactor() const {
    const ScreenSize& screen = GetScene().Screen();
    float w = static_cast<float>(screen.width) / designResolution.x;
    float h = static_cast<float>(screen.height) / designResolution.y;
    if (fitReference) return std::min(w, h);
    // blend in log space so that halving and doubling balance out
    return std::exp(std::log(w) * (1.0f - heightWeight) + std::log(h) * heightWeight);
}

Rect2 Canvas::CanvasRect() const {
    const ScreenSize& screen = GetScene().Screen();
    float s = ScaleFactor();
    return {0, 0, static_cast<float>(screen.width) / s, static_cast<float>(screen.height) / s};
}

Vec3 Canvas::WorldPosition() const {
    const ScreenSize& screen = GetScene().Screen();
    return {static_cast<float>(screen.width) * 0.5f, static_cast<float>(screen.height) * 0.5f, 0};
}

void Canvas::OnEnable() { UISystem::For(GetScene()).AddCanvas(*this); }

void Canvas::OnDisable() {
    if (auto* ui = GetScene().GetSystem<UISystem>()) ui->RemoveCanvas(*this);
}

void UIRect::ParentLayout(Rect2& rect, UIFrame& frame) const {
    for (SceneObject* o = GetObject().Parent(); o; o = o->Parent()) {
        if (auto* c = o->FindComponent<Canvas>()) {
            rect = c->CanvasRect();
            frame = c->Frame();
            return;
        }
        if (auto* r = o->FindComponent<UIRect>()) {
            r->Layout(rect, frame);
            return;
        }
    }
    const ScreenSize& screen = GetScene().Screen();
    rect = {0, 0, static_cast<float>(screen.width), static_cast<float>(screen.height)};
    frame = UIFrame{};
}

void UIRect::Layout(Rect2& rect, UIFrame& frame) const {
    Rect2 parentRect;
    UIFrame parentFrame;
    ParentLayout(parentRect, parentFrame);
    rect = LayoutIn(parentRect);
    frame = FrameIn(parentFrame, rect);
}

Rect2 UIRect::LayoutIn(const Rect2& p) const {
    Vec2 aMin{p.x + anchorMin.x * p.width, p.y + anchorMin.y * p.height};
    Vec2 aMax{p.x + anchorMax.x * p.width, p.y + anchorMax.y * p.height};
    Vec2 size = (aMax - aMin) + sizeOffset;
    Vec2 pivotPos{aMin.x + (aMax.x - aMin.x) * pivot.x + anchoredPosition.x,
                  aMin.y + (aMax.y - aMin.y) * pivot.y + anchoredPosition.y};
    return {pivotPos.x - pivot.x * size.x, pivotPos.y - pivot.y * size.y, size.x, size.y};
}

UIFrame UIRect::FrameIn(const UIFrame& parentFrame, const Rect2& rect) const {
    const Transform& t = GetTransform();
    Vec3 scale = t.LocalScale();
    Vec3 x = t.LocalRotation() * Vec3{scale.x, 0, 0};
    Vec3 y = t.LocalRotation() * Vec3{0, scale.y, 0};
    // Scale and turn about the pivot, which therefore stays where the layout put it.
    Vec2 p = PivotPoint(rect);
    UIFrame local{{0, 0}, {x.x, x.y}, {y.x, y.y}};
    local.origin = p - local.Apply(p);
    return parentFrame.Compose(local);
}

Rect2 UIRect::LocalRect() const {
    Rect2 rect;
    UIFrame frame;
    Layout(rect, frame);
    return rect;
}

UIFrame UIRect::Frame() const {
    Rect2 rect;
    UIFrame frame;
    Layout(rect, frame);
    return frame;
}

void UIRect::GetWorldCorners(Vec3 corners[4]) const {
    Rect2 r;
    UIFrame f;
    Layout(r, f);
    const Vec2 local[4] = {{r.x, r.y}, {r.x, r.y + r.height}, {r.x + r.width, r.y + r.height}, {r.x + r.width, r.y}};
    for (int i = 0; i < 4; ++i) {
        Vec2 p = f.Apply(local[i]);
        corners[i] = {p.x, p.y, 0};
    }
}

Rect2 UIRect::ScreenRect() const {
    Vec3 c[4];
    GetWorldCorners(c);
    float minX = c[0].x, maxX = c[0].x, minY = c[0].y, maxY = c[0].y;
    for (int i = 1; i < 4; ++i) {
        minX = std::min(minX, c[i].x);
        maxX = std::max(maxX, c[i].x);
        minY = std::min(minY, c[i].y);
        maxY = std::max(maxY, c[i].y);
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

Vec3 UIRect::WorldPosition() const {
    Rect2 r;
    UIFrame f;
    Layout(r, f);
    Vec2 p = f.Apply(PivotPoint(r));
    return {p.x, p.y, 0};
}

void UIRect::SetWorldPosition(Vec3 position) {
    Rect2 parentRect;
    UIFrame parentFrame;
    ParentLayout(parentRect, parentFrame);
    Vec2 target;
    if (!parentFrame.Unapply({position.x, position.y}, target)) return;
    anchoredPosition += target - PivotPoint(LayoutIn(parentRect));
}

Vec2 UIRect::WorldScale() const {
    UIFrame f = Frame();
    return {f.xAxis.Length(), f.yAxis.Length()};
}

MF_REFLECT(Canvas) {
    MF_FIELD(designResolution);
    MF_FIELD(heightWeight);
    MF_FIELD(drawOrder);
    MF_FIELD(fitReference);
}

MF_REFLECT(UIRect) {
    MF_FIELD(anchorMin);
    MF_FIELD(anchorMax);
    MF_FIELD(pivot);
    MF_FIELD(anchoredPosition);
    MF_FIELD(sizeOffset);
}

}  // namespace mf
