#include "engine/ui/UIGraphic.h"

#include <cmath>
#include <utility>

namespace mf {

Rgba UIGraphic::DrawColor(float alpha) const {
    Rgba c = color * _tint;
    c.a *= alpha;
    return c;
}

void UIGraphic::AppendQuad(const UIFrame& frame, const Rect2& rect, Vec2 uvMin, Vec2 uvMax, Rgba color,
                           const Texture* texture, UIDrawList& out) {
    if (color.a <= 0) return;
    float width = frame.xAxis.Length() * rect.width;
    float height = frame.yAxis.Length() * rect.height;
    if (width <= 0 || height <= 0) return;
    // A mirrored frame (a negative scale) shows the texture flipped rather than turned half a circle.
    if (frame.xAxis.x * frame.yAxis.y - frame.xAxis.y * frame.yAxis.x < 0) std::swap(uvMin.y, uvMax.y);
    Vec2 centre = frame.Apply(rect.Center());
    UIQuad q;
    q.rect = {centre.x - width * 0.5f, centre.y - height * 0.5f, width, height};
    q.uvMin = uvMin;
    q.uvMax = uvMax;
    q.color = color;
    q.texture = texture;
    q.angle = std::atan2(frame.xAxis.y, frame.xAxis.x);
    out.push_back(q);
}

MF_REFLECT(UIGraphic) {
    MF_FIELD(color);
    MF_FIELD(catchesPointer);
}

}  // namespace mf
