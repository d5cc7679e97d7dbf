// A rectangle filled with a colour, or with a texture tinted by it.
#pragma once

#include <memory>

#include "engine/render/Texture.h"
#include "engine/ui/UIGraphic.h"

namespace mf {

class UIImage : public UIGraphic {
    MF_TYPE(UIImage)
public:
    std::shared_ptr<Texture> texture;  // none: plain colour

    void AppendQuads(const UIDrawContext& context, UIDrawList& out) override;
};

}  // namespace mf
