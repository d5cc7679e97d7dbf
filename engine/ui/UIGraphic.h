// What every drawn UI element shares: a colour, whether it catches the pointer, and how it turns
// into quads. The UI system walks the canvases and asks each enabled graphic on an active object
// for its quads, handing it the rectangle it was laid out in and the frame that maps it to pixels.
#pragma once

#include "engine/core/Math.h"
#include "engine/render/UIDrawList.h"
#include "engine/scene/Component.h"
#include "engine/ui/UIRect.h"

namespace mf {

// Where a graphic is being drawn this frame.
struct UIDrawContext {
    Rect2 Rect;             // the graphic's rectangle in canvas units
    UIFrame Frame;          // canvas units to screen pixels
    float Alpha = 1;        // the product of the canvas groups above
    float CanvasScale = 1;  // pixels per canvas unit of the canvas, before any local scale
    bool operator==(const UIDrawContext&) const = default;
};

class UIGraphic : public Component {
    MF_TYPE(UIGraphic)
public:
    Rgba Color = Rgba::White();
    // Whether the pointer stops at this graphic (pointer-over-UI and button presses).
    bool CatchesPointer = true;

    // A multiplier a button sets for its pressed and disabled looks.
    void SetTint(Rgba tint) { _tint = tint; }
    Rgba Tint() const { return _tint; }
    // color x tint, faded by the canvas groups' alpha.
    Rgba DrawColor(float alpha) const;

    virtual void AppendQuads(const UIDrawContext& context, UIDrawList& out) = 0;

protected:
    // Maps a rectangle in canvas units through the frame and appends it; a flattened or fully
    // transparent quad is left out.
    static void AppendQuad(const UIFrame& frame, const Rect2& rect, Vec2 uvMin, Vec2 uvMax, Rgba color,
                           const Texture* texture, UIDrawList& out);

private:
    Rgba _tint = Rgba::White();
};

}  // namespace mf
