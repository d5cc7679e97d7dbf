// Anchored rectangles on a screen-space canvas. A rectangle is placed inside its parent's rectangle
// (or the canvas) by anchors (fractions of the parent), a pivot, an anchored position and a size
// delta, in canvas units; the canvas scales canvas units to pixels from its reference resolution.
#pragma once

#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace mf {

class Canvas : public Component {
    MF_TYPE(Canvas)
public:
    Vec2 referenceResolution{1280, 720};
    // 0: scale with the screen's width, 1: with its height, between: blended.
    float matchWidthOrHeight = 0.5f;

    // Pixels per canvas unit on the current screen.
    float ScaleFactor() const;
    // The canvas rectangle in canvas units.
    Rect2 CanvasRect() const;
};

class UIRect : public Component {
    MF_TYPE(UIRect)
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition;
    Vec2 sizeDelta{100, 100};

    // The rectangle in canvas units, before scaling.
    Rect2 LocalRect() const;
    // The four corners in world space (screen pixels on the overlay canvas), in the order
    // bottom-left, top-left, top-right, bottom-right; the object's local scale applies about the pivot.
    void GetWorldCorners(Vec3 corners[4]) const;
    // The rectangle in screen pixels.
    Rect2 ScreenRect() const;

private:
    Rect2 ParentRect() const;
    Canvas* FindCanvas() const;
};

}  // namespace mf
