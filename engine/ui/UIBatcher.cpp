#include "engine/ui/UIBatcher.h"

#include <algorithm>
#include <cmath>

namespace mf {

namespace {

// The screen-space bounds of a quad, turned about its centre when it has an angle.
Rect2 QuadBounds(const UIQuad& q) {
    if (q.angle == 0) return q.rect;
    const float c = std::fabs(std::cos(q.angle)), s = std::fabs(std::sin(q.angle));
    const float w = q.rect.width * c + q.rect.height * s, h = q.rect.width * s + q.rect.height * c;
    const Vec2 centre = q.rect.Center();
    return {centre.x - w * 0.5f, centre.y - h * 0.5f, w, h};
}

bool Overlap(const Rect2& a, const Rect2& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

Rect2 Union(const Rect2& a, const Rect2& b) {
    const float x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const float x1 = std::max(a.x + a.width, b.x + b.width), y1 = std::max(a.y + a.height, b.y + b.height);
    return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace

void UIBatcher::Reserve(size_t quads) {
    _bounds.reserve(quads);
    _next.reserve(quads);
    _groups.reserve(quads);
    _out.reserve(quads);
}

int UIBatcher::CountRuns(const UIDrawList& list) {
    int runs = 0;
    for (size_t i = 0; i < list.size(); ++i)
        if (i == 0 || list[i].texture != list[i - 1].texture) ++runs;
    return runs;
}

void UIBatcher::Batch(UIDrawList& list) {
    const int n = static_cast<int>(list.size());
    _bounds.resize(list.size());
    _next.assign(list.size(), -1);
    _groups.clear();
    for (int q = 0; q < n; ++q) {
        const Rect2 b = QuadBounds(list[q]);
        _bounds[q] = b;
        // Walk back over the groups drawn after the one this quad could join; any overlap pins it.
        int join = -1;
        for (int g = static_cast<int>(_groups.size()) - 1; g >= 0; --g) {
            const Group& group = _groups[g];
            if (group.texture == list[q].texture) {
                join = g;
                break;
            }
            bool blocked = false;
            if (Overlap(group.bounds, b))
                for (int i = group.first; i >= 0 && !blocked; i = _next[i]) blocked = Overlap(_bounds[i], b);
            if (blocked) break;
        }
        if (join < 0) {
            _groups.push_back({list[q].texture, b, q, q});
        } else {
            Group& group = _groups[join];
            _next[group.last] = q;
            group.last = q;
            group.bounds = Union(group.bounds, b);
        }
    }
    _out.clear();
    for (const Group& group : _groups)
        for (int i = group.first; i >= 0; i = _next[i]) _out.push_back(list[i]);
    list.swap(_out);
}

}  // namespace mf
