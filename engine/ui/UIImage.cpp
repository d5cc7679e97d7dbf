#include "engine/ui/UIImage.h"

#include <algorithm>

namespace mf {

void UIImage::AppendQuads(const UIDrawContext& context, UIDrawList& out) {
    const Rgba c = DrawColor(context.alpha);
    const Rect2& r = context.rect;
    const Vec2 uv0{uvRect.x, uvRect.y}, uv1{uvRect.x + uvRect.z, uvRect.y + uvRect.w};
    if (sliceBorder <= 0) {
        AppendQuad(context.frame, r, uv0, uv1, c, texture.get(), out);
        return;
    }
    // Corners never overlap: a bar shorter than two corners shows two half-corners.
    const float b = std::min({sliceBorder, r.width * 0.5f, r.height * 0.5f});
    const float fx = sliceFraction * uvRect.z * (sliceBorder > 0 ? b / sliceBorder : 1);
    const float fy = sliceFraction * uvRect.w * (sliceBorder > 0 ? b / sliceBorder : 1);
    const float xs[4] = {r.x, r.x + b, r.x + r.width - b, r.x + r.width};
    const float ys[4] = {r.y, r.y + b, r.y + r.height - b, r.y + r.height};
    const float us[4] = {uv0.x, uv0.x + fx, uv1.x - fx, uv1.x};
    const float vs[4] = {uv0.y, uv0.y + fy, uv1.y - fy, uv1.y};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            const Rect2 cell{xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]};
            if (cell.width <= 0 || cell.height <= 0) continue;
            AppendQuad(context.frame, cell, {us[i], vs[j]}, {us[i + 1], vs[j + 1]}, c, texture.get(), out);
        }
}

MF_REFLECT(UIImage) {
    t.Base<UIGraphic>();
    MF_FIELD(texture);
    MF_FIELD(uvRect);
    MF_FIELD(sliceBorder);
    MF_FIELD(sliceFraction);
}

}  // namespace mf
