// What the UI asks the renderer to draw this frame: textured, tinted quads in screen pixels, in the
// order they are to be painted (back to front). The UISystem rebuilds the list in its Render phase;
// the GL backend draws it with the `ui` shader after the cameras, alpha-blended, without depth.
#pragma once

#include <vector>

#include "engine/core/Math.h"

namespace mf {

class Texture;

struct UIQuad {
    Rect2 Rect;                      // screen pixels, bottom-left origin; before `Angle` is applied
    Vec2 UvMin, UvMax;               // texture coordinates of the rect's bottom-left and top-right corners
    Rgba Color;                      // multiplies the texture; alpha already includes canvas-group fading
    const Texture* Image = nullptr;  // nullptr = plain white
    // Radians, counter-clockwise, about the rect's centre: turned widgets (the title beams) and
    // everything inside them. 0 for nearly every quad, which the renderer may draw as the plain rect.
    float Angle = 0;
};

using UIDrawList = std::vector<UIQuad>;

}  // namespace mf
