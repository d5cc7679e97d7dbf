#include "engine/ui/UIImage.h"

namespace mf {

void UIImage::AppendQuads(const UIDrawContext& context, UIDrawList& out) {
    AppendQuad(context.frame, context.rect, {0, 0}, {1, 1}, DrawColor(context.alpha), texture.get(), out);
}

MF_REFLECT(UIImage) {
    t.Base<UIGraphic>();
    MF_FIELD(texture);
}

}  // namespace mf
