/*
 * Draws an image as one quad, or as up to nine when it has a slice border. Four cuts per axis, in
 * canvas units and in texture coordinates, form the grid, and neighbouring cells share a cut so
 * they meet exactly.
 */
#include "engine/ui/UIImage.h"

#include <algorithm>

namespace mf {

void UIImage::AppendQuads(const UIDrawContext& context, UIDrawList& out) {
    const Rgba c = DrawColor(context.Alpha);
    const Rect2& r = context.Rect;
    const Vec2 uv0{UvRect.x, UvRect.y}, uv1{UvRect.x + UvRect.z, UvRect.y + UvRect.w};
    if (SliceBorder <= 0) {
        AppendQuad(context.Frame, r, uv0, uv1, c, Image.get(), out);
        return;
    }
    // Corners never overlap: a bar shorter than two corners shows two half-corners.
    const float b = std::min({SliceBorder, r.Width * 0.5f, r.Height * 0.5f});
    // The texture inset shrinks with the border, so a tight corner is cropped rather than
    // squashed. With a border of 20 on a bar 10 high, b is 5, and a fraction of 0.5 over the full
    // texture gives 0.125.
    const float fx = SliceFraction * UvRect.z * (SliceBorder > 0 ? b / SliceBorder : 1);
    const float fy = SliceFraction * UvRect.w * (SliceBorder > 0 ? b / SliceBorder : 1);
    const float xs[4] = {r.x, r.x + b, r.x + r.Width - b, r.x + r.Width};
    const float ys[4] = {r.y, r.y + b, r.y + r.Height - b, r.y + r.Height};
    const float us[4] = {uv0.x, uv0.x + fx, uv1.x - fx, uv1.x};
    const float vs[4] = {uv0.y, uv0.y + fy, uv1.y - fy, uv1.y};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            const Rect2 cell{xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]};
            // At exactly two borders wide the middle column is empty.
            if (cell.Width <= 0 || cell.Height <= 0) continue;
            AppendQuad(context.Frame, cell, {us[i], vs[j]}, {us[i + 1], vs[j + 1]}, c, Image.get(), out);
        }
}

MF_REFLECT(UIImage) {
    t.Base<UIGraphic>();
    MF_FIELD(Image);
    MF_FIELD(UvRect);
    MF_FIELD(SliceBorder);
    MF_FIELD(SliceFraction);
}

}  // namespace mf
