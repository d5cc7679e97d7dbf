/*
 * Reorders a draw list so that quads sharing an image are drawn together, without changing how
 * overlapping quads cover each other. Batch collects the quads into groups, chained by index
 * through _next, then writes the groups out in order. The working arrays are members, so their
 * storage is reused between calls.
 */
#include "engine/ui/UIBatcher.h"

#include <algorithm>
#include <cmath>

namespace mf {

namespace {

// The screen-space bounds of a quad, turned about its centre when it has an angle.
Rect2 QuadBounds(const UIQuad& q) {
    if (q.Angle == 0) return q.Rect;
    const float c = std::fabs(std::cos(q.Angle)), s = std::fabs(std::sin(q.Angle));
    // The box around the turned quad: 100x20 at a quarter turn becomes about 20x100.
    const float w = q.Rect.Width * c + q.Rect.Height * s, h = q.Rect.Width * s + q.Rect.Height * c;
    const Vec2 centre = q.Rect.Center();
    return {centre.x - w * 0.5f, centre.y - h * 0.5f, w, h};
}

bool Overlap(const Rect2& a, const Rect2& b) {
    // Strict comparisons, so quads that merely share an edge do not count as overlapping and can
    // still be batched.
    return a.x < b.x + b.Width && b.x < a.x + a.Width && a.y < b.y + b.Height && b.y < a.y + a.Height;
}

Rect2 Union(const Rect2& a, const Rect2& b) {
    const float x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const float x1 = std::max(a.x + a.Width, b.x + b.Width), y1 = std::max(a.y + a.Height, b.y + b.Height);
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
        if (i == 0 || list[i].Image != list[i - 1].Image) ++runs;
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
            // Tested before the overlap, because a joining quad goes to the end of its group and
            // still covers the earlier ones. For images A, B, A, the third quad joins the first
            // unless it overlaps B, giving two runs instead of three.
            if (group.Image == list[q].Image) {
                join = g;
                break;
            }
            bool blocked = false;
            // The group's bounds rule out most cases cheaply; they can span empty space, so a hit
            // is checked quad by quad.
            if (Overlap(group.Bounds, b))
                for (int i = group.First; i >= 0 && !blocked; i = _next[i]) blocked = Overlap(_bounds[i], b);
            if (blocked) break;
        }
        if (join < 0) {
            _groups.push_back({list[q].Image, b, q, q});
        } else {
            Group& group = _groups[join];
            _next[group.Last] = q;
            group.Last = q;
            group.Bounds = Union(group.Bounds, b);
        }
    }
    _out.clear();
    for (const Group& group : _groups)
        for (int i = group.First; i >= 0; i = _next[i]) _out.push_back(list[i]);
    // Hands the caller the sorted list and keeps its old storage for the next call.
    list.swap(_out);
}

}  // namespace mf
