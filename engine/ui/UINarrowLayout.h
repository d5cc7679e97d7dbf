// How an element lays out on a narrow canvas (a portrait phone, a square window): below a canvas
// width it takes a second placement, and it can shrink to fit the canvas. The placement the
// rectangle was designed with is kept and comes back when the canvas is wide again, so the layout
// follows the window as it is resized.
#pragma once

#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace mf {

class UIRect;

class UINarrowLayout : public Component {
    MF_TYPE(UINarrowLayout)
public:
    // Canvas width (units) below which the narrow placement applies; 0: never.
    float NarrowBelow = 0;
    Vec2 NarrowAnchorMin{0.5f, 0.5f};
    Vec2 NarrowAnchorMax{0.5f, 0.5f};
    Vec2 NarrowPivot{0.5f, 0.5f};
    Vec2 NarrowPosition;
    Vec2 NarrowSize{100, 100};
    // Shrinks the rectangle (its layout scale) so that it fits the canvas with `FitMargin` units to
    // spare on each side.
    bool Fit = false;
    float FitMargin = 20;

    // Whether the narrow placement is in force.
    bool IsNarrow() const { return _narrow; }
    // Puts the placement and the fit for the current canvas.
    void Apply();

    void OnCreate() override;
    void OnUpdate() override { Apply(); }

private:
    struct Placement {
        Vec2 AnchorMin, AnchorMax, Pivot, Position, Size;
    };
    static void Put(UIRect& rect, const Placement& p);

    Placement _wide;
    bool _narrow = false;
};

}  // namespace mf
