// Anchored rectangles on a screen-space canvas. A rectangle is placed inside its parent's rectangle
// (or the canvas) by anchors (fractions of the parent), a pivot, an anchored position and a size
// delta, in canvas units; the canvas scales canvas units to pixels from its reference resolution.
// The object's local scale and rotation turn and scale the rectangle about its pivot, and carry
// everything inside it along (a popping counter scales its label too).
//
// On a UI object the anchored position is the position: the object's Transform lends only its
// rotation and scale. Code that thinks in screen pixels uses WorldPosition / SetWorldPosition.
#pragma once

#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace mf {

// Maps a layout space (canvas units) to screen pixels: origin + x * XAxis + y * YAxis.
struct UIFrame {
    Vec2 Origin;
    Vec2 XAxis{1, 0};
    Vec2 YAxis{0, 1};

    static UIFrame Scale(float s) { return {{0, 0}, {s, 0}, {0, s}}; }
    Vec2 Apply(Vec2 p) const { return Origin + XAxis * p.x + YAxis * p.y; }
    // The layout point that maps to `screen`; false when the frame is flattened (a zero scale).
    bool Unapply(Vec2 screen, Vec2& local) const;
    // This frame applied after `inner`: (this ∘ inner)(p) = Apply(inner.Apply(p)).
    UIFrame Compose(const UIFrame& inner) const;
    bool operator==(const UIFrame&) const = default;
};

class Canvas : public Component {
    MF_TYPE(Canvas)
public:
    Vec2 DesignResolution{1280, 720};
    // 0: scale with the screen's width, 1: with its height, between: blended.
    float HeightWeight = 0.5f;
    // Instead of matching: the largest scale at which the whole reference resolution still fits on
    // the screen, so a layout designed for it keeps every element on screen at any aspect (the
    // canvas grows along the screen's longer side).
    bool FitReference = false;
    // Instead of either: the screen's short side spans the reference's short side on landscape and
    // square screens, and `PortraitShortSide` units on a portrait phone (blended in between), so the
    // long side gets the room and a phone held upright gets thumb-sized controls. Layouts anchor to
    // the edges and take their narrow placements (UINarrowLayout) when the canvas is narrow.
    bool ScaleByShortSide = false;
    float PortraitShortSide = 540;
    // Canvases with a higher order are drawn later (on top); equal orders keep hierarchy order.
    int DrawOrder = 0;

    // Pixels per canvas unit on the current screen.
    float ScaleFactor() const;
    // The canvas rectangle in canvas units.
    Rect2 CanvasRect() const;
    UIFrame Frame() const { return UIFrame::Scale(ScaleFactor()); }
    // The centre of the screen, in pixels: where a child placed at the canvas's pivot sits.
    Vec3 WorldPosition() const;

    void OnEnable() override;
    void OnDisable() override;
};

class UIRect : public Component {
    MF_TYPE(UIRect)
public:
    Vec2 AnchorMin{0.5f, 0.5f};
    Vec2 AnchorMax{0.5f, 0.5f};
    Vec2 Pivot{0.5f, 0.5f};
    Vec2 AnchoredPosition;
    Vec2 SizeOffset{100, 100};
    // A further scale the layout gives the rectangle about its pivot (a narrow canvas shrinks a wide
    // element to fit), on top of the object's local scale, which stays free for animations.
    float LayoutScale = 1;

    // The rectangle in canvas units, before scaling.
    Rect2 LocalRect() const;
    // The rectangle this one would have inside a parent rectangle (canvas units).
    Rect2 LayoutIn(const Rect2& parentRect) const;
    // The frame that maps this rectangle (laid out as `rect`) to the screen, given the parent's.
    UIFrame FrameIn(const UIFrame& parentFrame, const Rect2& rect) const;
    // This rectangle's own frame on the current screen.
    UIFrame Frame() const;
    // The four corners in world space (screen pixels on the overlay canvas), in the order
    // bottom-left, top-left, top-right, bottom-right; local scale and rotation apply about the pivot.
    void GetWorldCorners(Vec3 corners[4]) const;
    // The bounding rectangle of the corners, in screen pixels.
    Rect2 ScreenRect() const;

    // The pivot in screen pixels (z 0).
    Vec3 WorldPosition() const;
    // Moves the anchored position so that the pivot lands on `position` (screen pixels; z ignored).
    void SetWorldPosition(Vec3 position);
    // Screen pixels per canvas unit along the rectangle's own axes: the canvas scale times every
    // local scale on the way down.
    Vec2 WorldScale() const;

private:
    // This rectangle in canvas units and its frame.
    void Layout(Rect2& rect, UIFrame& frame) const;
    // The rectangle and frame of the nearest ancestor that lays out children (a rect or a canvas).
    void ParentLayout(Rect2& rect, UIFrame& frame) const;
    Vec2 PivotPoint(const Rect2& rect) const { return {rect.x + Pivot.x * rect.Width, rect.y + Pivot.y * rect.Height}; }
};

}  // namespace mf
