/*
 * Turns a laid-out rectangle into a turned quad in screen pixels, dropping those that would not
 * show.
 */
#include "engine/ui/UIGraphic.h"

#include <cmath>
#include <utility>

namespace mf {

Rgba UIGraphic::DrawColor(float alpha) const {
    Rgba c = Color * _tint;
    c.a *= alpha;
    return c;
}

void UIGraphic::AppendQuad(const UIFrame& frame, const Rect2& rect, Vec2 uvMin, Vec2 uvMax, Rgba color,
                           const Texture* texture, UIDrawList& out) {
    if (color.a <= 0) return;
    float width = frame.XAxis.Length() * rect.Width;
    float height = frame.YAxis.Length() * rect.Height;
    if (width <= 0 || height <= 0) return;
    // A mirrored frame (a negative scale) shows the texture flipped rather than turned half a circle.
    if (frame.XAxis.x * frame.YAxis.y - frame.XAxis.y * frame.YAxis.x < 0) std::swap(uvMin.y, uvMax.y);
    Vec2 centre = frame.Apply(rect.Center());
    UIQuad q;
    q.Rect = {centre.x - width * 0.5f, centre.y - height * 0.5f, width, height};
    q.UvMin = uvMin;
    q.UvMax = uvMax;
    q.Color = color;
    q.Image = texture;
    // The lengths above lose the sign of a scale, so it has to come back here. With x scaled by -1
    // the angle is half a turn, which flips both directions; the v swap undoes the vertical flip
    // and leaves the horizontal mirror.
    q.Angle = std::atan2(frame.XAxis.y, frame.XAxis.x);
    out.push_back(q);
}

MF_REFLECT(UIGraphic) {
    MF_FIELD(Color);
    MF_FIELD(CatchesPointer);
}

}  // namespace mf
