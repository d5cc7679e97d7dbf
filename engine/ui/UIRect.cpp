/*
 * Works out where UI rectangles land on the screen. A layout has two parts: a rectangle in canvas
 * units, from anchors, pivot and offsets, and a frame that maps those units to pixels, including
 * turns and scales. Layout climbs through ParentLayout to the nearest canvas and combines the
 * results on the way back down. Nothing is cached, so each query follows the current fields,
 * transforms and screen size, at the cost of walking the ancestors again.
 */
#include "engine/ui/UIRect.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/SceneObject.h"
#include "engine/ui/UISystem.h"

namespace mf {

// Solves screen = Origin + XAxis * x + YAxis * y by determinants. Axes that are flattened or
// parallel have no inverse; then it returns false and leaves `local` untouched.
bool UIFrame::Unapply(Vec2 screen, Vec2& local) const {
    float det = XAxis.x * YAxis.y - XAxis.y * YAxis.x;
    if (std::fabs(det) < 1e-12f) return false;
    Vec2 d = screen - Origin;
    local = {(d.x * YAxis.y - d.y * YAxis.x) / det, (XAxis.x * d.y - XAxis.y * d.x) / det};
    return true;
}

UIFrame UIFrame::Compose(const UIFrame& inner) const {
    // The inner origin is a point and goes through Apply; the inner axes are directions, so this
    // frame's origin must not be added to them.
    return {Apply(inner.Origin), XAxis * inner.XAxis.x + YAxis * inner.XAxis.y,
            XAxis * inner.YAxis.x + YAxis * inner.YAxis.y};
}

float Canvas::ScaleFactor() const {
    const ScreenSize& screen = GetScene().Screen();
    float w = static_cast<float>(screen.Width) / DesignResolution.x;
    float h = static_cast<float>(screen.Height) / DesignResolution.y;
    // The smaller ratio keeps the whole design resolution on the screen. This mode wins over
    // ScaleByShortSide when both are set.
    if (FitReference) return std::min(w, h);
    if (ScaleByShortSide) {
        const float width = static_cast<float>(screen.Width), height = static_cast<float>(screen.Height);
        const float referenceShort = std::min(DesignResolution.x, DesignResolution.y);
        // From a 3:4 portrait screen (and narrower) to a square one the short side's span grows from
        // the portrait figure to the reference's.
        const float t = Clamp01((width / std::max(height, 1.0f) - 0.75f) / 0.25f);
        // With a portrait figure of 600 and a reference short side of 1080, a 700 x 800 screen has
        // ratio 0.875, so t = 0.5, units = 840 and the scale is 700 / 840, about 0.83.
        const float units = PortraitShortSide + (referenceShort - PortraitShortSide) * t;
        return std::min(width, height) / std::max(units, 1.0f);
    }
    // blend in log space so that halving and doubling balance out
    return std::exp(std::log(w) * (1.0f - HeightWeight) + std::log(h) * HeightWeight);
}

Rect2 Canvas::CanvasRect() const {
    const ScreenSize& screen = GetScene().Screen();
    float s = ScaleFactor();
    return {0, 0, static_cast<float>(screen.Width) / s, static_cast<float>(screen.Height) / s};
}

Vec3 Canvas::WorldPosition() const {
    const ScreenSize& screen = GetScene().Screen();
    return {static_cast<float>(screen.Width) * 0.5f, static_cast<float>(screen.Height) * 0.5f, 0};
}

void Canvas::OnEnable() { GetScene().Systems().Get<UISystem>().AddCanvas(*this); }

void Canvas::OnDisable() {
    if (auto* ui = GetScene().Systems().Find<UISystem>()) ui->RemoveCanvas(*this);
}

// Takes the nearest ancestor with a Canvas or a UIRect and skips objects with neither, transforms
// included. A Canvas is looked for first, so it ends the climb even on an object that also has a
// UIRect.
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
    rect = {0, 0, static_cast<float>(screen.Width), static_cast<float>(screen.Height)};
    frame = UIFrame{};
}

void UIRect::Layout(Rect2& rect, UIFrame& frame) const {
    Rect2 parentRect;
    UIFrame parentFrame;
    ParentLayout(parentRect, parentFrame);
    rect = LayoutIn(parentRect);
    frame = FrameIn(parentFrame, rect);
}

// In a parent 1000 wide at 0, anchors 0.25 and 0.75 span 250 to 750. A SizeOffset of -20 makes the
// width 480, and a pivot of 0.5 with no offset puts the left edge at 500 - 240 = 260.
Rect2 UIRect::LayoutIn(const Rect2& p) const {
    Vec2 aMin{p.x + AnchorMin.x * p.Width, p.y + AnchorMin.y * p.Height};
    Vec2 aMax{p.x + AnchorMax.x * p.Width, p.y + AnchorMax.y * p.Height};
    Vec2 size = (aMax - aMin) + SizeOffset;
    Vec2 pivotPos{aMin.x + (aMax.x - aMin.x) * Pivot.x + AnchoredPosition.x,
                  aMin.y + (aMax.y - aMin.y) * Pivot.y + AnchoredPosition.y};
    return {pivotPos.x - Pivot.x * size.x, pivotPos.y - Pivot.y * size.y, size.x, size.y};
}

UIFrame UIRect::FrameIn(const UIFrame& parentFrame, const Rect2& rect) const {
    const Transform& t = GetTransform();
    Vec3 scale = t.LocalScale() * LayoutScale;
    Vec3 x = t.LocalRotation() * Vec3{scale.x, 0, 0};
    Vec3 y = t.LocalRotation() * Vec3{0, scale.y, 0};
    // Scale and turn about the pivot, which therefore stays where the layout put it.
    Vec2 p = PivotPoint(rect);
    UIFrame local{{0, 0}, {x.x, x.y}, {y.x, y.y}};
    // With scale 2 and the pivot at (100, 50), Apply gives (200, 100), so the origin becomes
    // (-100, -50) and the pivot maps to itself.
    local.Origin = p - local.Apply(p);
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
    const Vec2 local[4] = {{r.x, r.y}, {r.x, r.y + r.Height}, {r.x + r.Width, r.y + r.Height}, {r.x + r.Width, r.y}};
    for (int i = 0; i < 4; ++i) {
        Vec2 p = f.Apply(local[i]);
        corners[i] = {p.x, p.y, 0};
    }
}

// The upright box around the corners, so a turned rectangle reports more than its own size: a
// 100-pixel square at 45 degrees gives about 141.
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
    // The pivot moves one for one with AnchoredPosition in the parent's units, and the rectangle's
    // own turn and scale leave it in place, so the difference can be added directly.
    AnchoredPosition += target - PivotPoint(LayoutIn(parentRect));
}

Vec2 UIRect::WorldScale() const {
    UIFrame f = Frame();
    // Lengths carry no sign, so a mirrored axis reports a positive scale.
    return {f.XAxis.Length(), f.YAxis.Length()};
}

MF_REFLECT(Canvas) {
    MF_FIELD(DesignResolution);
    MF_FIELD(HeightWeight);
    MF_FIELD(DrawOrder);
    MF_FIELD(FitReference);
    MF_FIELD(ScaleByShortSide);
    MF_FIELD(PortraitShortSide);
}

MF_REFLECT(UIRect) {
    MF_FIELD(AnchorMin);
    MF_FIELD(AnchorMax);
    MF_FIELD(Pivot);
    MF_FIELD(AnchoredPosition);
    MF_FIELD(SizeOffset);
    MF_FIELD(LayoutScale);
}

}  // namespace mf
