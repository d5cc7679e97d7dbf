// Groups a UI draw list by texture so that the renderer, which draws one run of same-texture quads
// per call, needs about one draw per texture atlas instead of one per widget. A quad moves back into
// an earlier group of its texture only when it overlaps nothing drawn in between, so the picture is
// the same as painting the list in order. Scratch lists are kept between frames: steady frames allocate nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/UIDrawList.h"

namespace mf {

class UIBatcher {
public:
    // Sizes the scratch lists for lists of up to `quads` quads ahead of play.
    void Reserve(size_t quads);
    // Reorders `list` in place.
    void Batch(UIDrawList& list);

    // The number of runs of same-texture quads in a list: the draws it costs.
    static int CountRuns(const UIDrawList& list);

private:
    struct Group {
        const Texture* Image = nullptr;
        Rect2 Bounds;
        int First = -1, Last = -1;
    };

    std::vector<Rect2> _bounds;
    std::vector<int> _next;
    std::vector<Group> _groups;
    UIDrawList _out;
};

}  // namespace mf
