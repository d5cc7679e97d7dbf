// A rectangle filled with a colour, or with a texture tinted by it. The texture may be an atlas:
// `UvRect` picks the sprite (x, y, width, height in texture coordinates, from the bottom left). A
// sliced image keeps its sprite's corners at a fixed size (`SliceBorder` canvas units, showing the
// outer `SliceFraction` of the sprite on each side) and stretches only the edges and the middle, so
// a rounded bar stays rounded at any length.
#pragma once

#include <memory>

#include "engine/render/Texture.h"
#include "engine/ui/UIGraphic.h"

namespace mf {

class UIImage : public UIGraphic {
    MF_TYPE(UIImage)
public:
    std::shared_ptr<Texture> Image;  // none: plain colour
    Vec4 UvRect{0, 0, 1, 1};
    float SliceBorder = 0;  // 0: drawn as one quad
    float SliceFraction = 0.5f;

    void AppendQuads(const UIDrawContext& context, UIDrawList& out) override;
};

}  // namespace mf
