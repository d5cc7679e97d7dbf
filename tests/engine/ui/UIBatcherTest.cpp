// Grouping the UI draw list by texture: quads join an earlier group of their texture only past
// quads they do not overlap, so the picture stays the same while the draws get fewer.
#include <gtest/gtest.h>

#include "engine/render/Texture.h"
#include "engine/ui/UIBatcher.h"

namespace mf::test {
namespace {

UIQuad Quad(Rect2 r, const Texture* t, float mark) {
    UIQuad q;
    q.Rect = r;
    q.Image = t;
    q.Color = {mark, 0, 0, 1};
    return q;
}

TEST(UIBatcher, SeparateWidgetsShareADrawPerTextureAndOverlapsKeepTheirOrder) {
    ImageTexture atlas(4, 4), font(4, 4);
    // Two counters side by side, each a panel (atlas) with a label (font) on it.
    UIDrawList list = {Quad({0, 0, 100, 50}, &atlas, 0.1f), Quad({10, 10, 80, 30}, &font, 0.2f),
                       Quad({200, 0, 100, 50}, &atlas, 0.3f), Quad({210, 10, 80, 30}, &font, 0.4f)};
    EXPECT_EQ(UIBatcher::CountRuns(list), 4);
    UIBatcher batcher;
    batcher.Batch(list);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(UIBatcher::CountRuns(list), 2);
    EXPECT_FLOAT_EQ(list[0].Color.r, 0.1f);
    EXPECT_FLOAT_EQ(list[1].Color.r, 0.3f);
    EXPECT_FLOAT_EQ(list[2].Color.r, 0.2f);
    EXPECT_FLOAT_EQ(list[3].Color.r, 0.4f);

    // A panel over the first label must stay above it.
    list = {Quad({0, 0, 100, 50}, &atlas, 0.1f), Quad({10, 10, 80, 30}, &font, 0.2f),
            Quad({50, 20, 100, 50}, &atlas, 0.3f)};
    batcher.Batch(list);
    EXPECT_EQ(UIBatcher::CountRuns(list), 3);
    EXPECT_FLOAT_EQ(list[2].Color.r, 0.3f);
}

}  // namespace
}  // namespace mf::test
