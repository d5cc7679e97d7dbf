// Text labels: glyph quads land inside the label's rectangle where the alignment puts them, come
// from atlas pixels that actually hold ink, wrap and break lines, and follow the canvas scale.
#include <algorithm>
#include <functional>
#include <string>

#include "UIFixture.h"
#include "engine/render/Texture.h"
#include "engine/ui/UIText.h"

namespace mf::test {
namespace {

// Each test puts one label on the fixture's canvas, runs Frame() to refresh the draw list, and
// then judges the label by the quads in that list: their rectangles, atlas coordinates and
// colours. Bounds merges the quad rectangles into one box, which is how alignment, wrapping and
// width are measured. A change to the label or canvas reaches the list at the next Frame(), so a
// test that reads quads after a change runs a frame in between. Y grows upwards here, so the top
// of a rectangle is y + Height and a second line has a smaller y.
struct Bounds {
    // The extremes start inverted so that the first rectangle replaces all four: {200, 100, 20,
    // 30} gives x 200 to 220 and y 100 to 130. With nothing added they stay inverted.
    float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
    void Add(const Rect2& r) {
        minX = std::min(minX, r.x);
        minY = std::min(minY, r.y);
        maxX = std::max(maxX, r.x + r.Width);
        maxY = std::max(maxY, r.y + r.Height);
    }
    float CentreX() const { return (minX + maxX) * 0.5f; }
    float CentreY() const { return (minY + maxY) * 0.5f; }
};

class UILabel : public UIFixture {
protected:
    // The text colour has three different channels, so a swapped or dropped channel shows in the
    // colour checks. The returned pointer lets a test change the label between frames.
    UIText* MakeLabel(const char* text, Rect2 placement, float size = 40) {
        UIText* label = AddWidget<UIText>("Label", nullptr, placement);
        label->Content = text;
        label->FontSize = size;
        label->Color = {0.2f, 0.4f, 0.6f, 1};
        return label;
    }
    // This takes in the whole draw list, so it measures the label as long as nothing else on the
    // canvas draws, and it describes the last Frame().
    Bounds Ink() {
        Bounds b;
        for (const UIQuad& q : UI().DrawList()) b.Add(q.Rect);
        return b;
    }
};

TEST_F(UILabel, EveryAlignmentKeepsTheGlyphsInsideTheRect) {
    const Rect2 box{200, 100, 600, 300};
    UIText* label = MakeLabel("Level 12", box);
    const HorizontalAlignment hs[] = {HorizontalAlignment::Left, HorizontalAlignment::Center,
                                      HorizontalAlignment::Right};
    const VerticalAlignment vs[] = {VerticalAlignment::Top, VerticalAlignment::Middle, VerticalAlignment::Bottom};
    for (HorizontalAlignment h : hs) {
        for (VerticalAlignment v : vs) {
            label->SetAlignment(h, v);
            Frame();
            const auto& quads = UI().DrawList();
            ASSERT_EQ(quads.size(), 7u) << "one quad per visible glyph, none for the space";
            for (const UIQuad& q : quads) {
                EXPECT_GE(q.Rect.x, box.x);
                EXPECT_GE(q.Rect.y, box.y);
                EXPECT_LE(q.Rect.x + q.Rect.Width, box.x + box.Width);
                EXPECT_LE(q.Rect.y + q.Rect.Height, box.y + box.Height);
                EXPECT_EQ(q.Color, label->Color);
            }
            Bounds b = Ink();
            // With the containment check above, this pins the leftmost ink between 200 and 206.
            // The slack is for the small gap a font leaves beside a glyph.
            if (h == HorizontalAlignment::Left) {
                EXPECT_LT(b.minX - box.x, 6);
            }
            if (h == HorizontalAlignment::Center) {
                EXPECT_NEAR(b.CentreX(), box.x + box.Width / 2, 3);
            }
            if (h == HorizontalAlignment::Right) {
                EXPECT_LT(box.x + box.Width - b.maxX, 6);
            }
            // Top means the high end of y: the box ends at 400, so the highest ink must lie above
            // 386.
            if (v == VerticalAlignment::Top) {
                EXPECT_LT(box.y + box.Height - b.maxY, 14);
            }
            // The ink need not sit exactly in the middle of its line, as this text has no
            // descenders, hence 4 units of tolerance around 250.
            if (v == VerticalAlignment::Middle) {
                EXPECT_NEAR(b.CentreY(), box.y + box.Height / 2, 4);
            }
            if (v == VerticalAlignment::Bottom) {
                EXPECT_LT(b.minY - box.y, 14);
            }
        }
    }
}

TEST_F(UILabel, GlyphQuadsSampleInkedAtlasPixels) {
    MakeLabel("Stars: 37", {100, 100, 600, 100});
    Frame();
    const auto& quads = UI().DrawList();
    // Nine characters less the space.
    ASSERT_EQ(quads.size(), 8u);
    for (const UIQuad& q : quads) {
        const auto* atlas = dynamic_cast<const ImageTexture*>(q.Image);
        ASSERT_NE(atlas, nullptr);
        EXPECT_LT(q.UvMin.x, q.UvMax.x);
        EXPECT_LT(q.UvMin.y, q.UvMax.y);
        // Atlas coordinates run from 0 to 1, so scaling by the atlas size gives pixels: 0.25 in an
        // atlas 512 wide is column 128. The loops below leave out the end column and row.
        int x0 = static_cast<int>(q.UvMin.x * atlas->Width()), x1 = static_cast<int>(q.UvMax.x * atlas->Width());
        int y0 = static_cast<int>(q.UvMin.y * atlas->Height()), y1 = static_cast<int>(q.UvMax.y * atlas->Height());
        // The strongest alpha counts, not the average, because a thin glyph such as the colon
        // covers little of its patch.
        float ink = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) ink = std::max(ink, atlas->GetPixel(x, y).a);
        EXPECT_GT(ink, 0.5f) << "glyph at x " << q.Rect.x << " samples an empty patch of the atlas";
    }
    // A glyph's quad is as many pixels as its patch of the atlas: the atlas is baked at screen size.
    const auto* atlas = static_cast<const ImageTexture*>(quads[0].Image);
    EXPECT_NEAR(quads[0].Rect.Width, (quads[0].UvMax.x - quads[0].UvMin.x) * atlas->Width(), 1e-2f);
}

TEST_F(UILabel, LongTextWrapsAtSpacesAndNewlinesBreak) {
    // Wrapping is on, but 2000 units hold both words, so this frame gives the one-line reference.
    UIText* label = MakeLabel("mow mow", {100, 100, 2000, 400});
    label->Wrap = true;
    Frame();
    // The letters of "mow" have no ascenders or descenders, so the lowest ink of one line compares
    // directly with that of another.
    const float oneLineTop = Ink().maxY;
    const float oneLineBottom = Ink().minY;

    label->GetObject().FindComponent<UIRect>()->SizeOffset = {110, 400};  // room for one word only
    Frame();
    Bounds both = Ink();
    // Six letters give six quads; the space at the break adds none.
    ASSERT_EQ(UI().DrawList().size(), 6u);
    EXPECT_NEAR(both.maxY, oneLineTop, 1e-3f);
    EXPECT_LT(both.minY, oneLineBottom - 30) << "the second word went to a second line";
    EXPECT_LE(both.maxX, 100 + 110 + 1e-3f);

    // The rectangle is still 110 wide, so the line now runs past its edge instead of breaking.
    label->Wrap = false;
    Frame();
    EXPECT_NEAR(Ink().minY, oneLineBottom, 1e-3f) << "without wrapping it stays on one line";

    // Wrap is still off, so the newline alone must cause this break.
    label->SetText("mow\nmow");
    Frame();
    EXPECT_LT(Ink().minY, oneLineBottom - 30) << "a newline always breaks";
}

TEST_F(UILabel, SizeFollowsTheCanvasScaleAndTheFontSize) {
    UIText* label = MakeLabel("H", {10, 10, 400, 400}, 50);
    Frame();
    const float height = UI().DrawList().at(0).Rect.Height;
    EXPECT_NEAR(height, 50 * 0.73f, 3) << "a capital is about three quarters of the em";

    canvas->DesignResolution = {640, 360};  // twice the pixels per unit
    Frame();
    // The glyph is baked again at the new size rather than stretched, so the height doubles only
    // to within a pixel or two.
    EXPECT_NEAR(UI().DrawList().at(0).Rect.Height, 2 * height, 2);

    // Half the font size at twice the canvas scale must bring back the first height.
    label->FontSize = 25;
    Frame();
    EXPECT_NEAR(UI().DrawList().at(0).Rect.Height, height, 1.5f);
}

TEST_F(UILabel, BoldIsWiderThanRegular) {
    UIText* label = MakeLabel("Booster", {0, 0, 1000, 200});
    Frame();
    Bounds regular = Ink();
    label->Style = FontStyle::Bold;
    Frame();
    Bounds bold = Ink();
    // The margin of 5 over seven letters keeps rounding from passing as bold.
    EXPECT_GT(bold.maxX - bold.minX, regular.maxX - regular.minX + 5);
    EXPECT_NE(UI().DrawList().at(0).Image, nullptr);
}

TEST_F(UILabel, SetTextWithANumberAndCharactersOutsideTheAtlas) {
    UIText* label = MakeLabel("", {0, 0, 1000, 200});
    label->SetText("Stars: ", 37);
    EXPECT_EQ(label->Text(), "Stars: 37");
    // The number is appended with its sign.
    label->SetText("", -5);
    EXPECT_EQ(label->Text(), "-5");
    label->SetText("caf\xC3\xA9 \xE2\x98\x83");  // é is baked, the snowman is not and shows as '?'
    Frame();
    // Text is read as UTF-8 characters, not bytes: c, a, f, é and '?' make five quads, and the
    // space makes none.
    EXPECT_EQ(UI().DrawList().size(), 5u);
    label->SetText("");
    Frame();
    EXPECT_TRUE(UI().DrawList().empty());
}

TEST_F(UILabel, FadedAndTintedTextCarriesItsColour) {
    UIText* label = MakeLabel("60", {0, 0, 300, 100});
    label->SetTint({0.5f, 0.5f, 0.5f, 0.5f});
    Frame();
    ASSERT_EQ(UI().DrawList().size(), 2u);
    // Tint multiplies the label's own colour: red 0.2 * 0.5 = 0.1, and alpha 1 * 0.5 = 0.5.
    EXPECT_NEAR(UI().DrawList()[0].Color.r, 0.1f, 1e-5f);
    EXPECT_NEAR(UI().DrawList()[0].Color.a, 0.5f, 1e-5f);
}

// A label's quads are kept from frame to frame; every change that shows must still reach them.
TEST_F(UILabel, KeptQuadsFollowEveryChangeThatShows) {
    UIText* label = MakeLabel("60", {100, 100, 300, 100});
    UIRect* rect = label->GetObject().FindComponent<UIRect>();
    Frame();
    // This must be a copy, as the next Frame() may rewrite the list that DrawList() refers to.
    const std::vector<UIQuad> first = UI().DrawList();
    ASSERT_EQ(first.size(), 2u);
    Frame();
    ASSERT_EQ(UI().DrawList().size(), first.size());
    for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(UI().DrawList()[i].Rect, first[i].Rect) << "unchanged";

    // The predicate gets the quad after the change first and the one before it second.
    struct Case {
        const char* what;
        std::function<void()> change;
        std::function<bool(const UIQuad&, const UIQuad&)> shows;
    };
    // The changes pile up on one label, so each case is compared with the frame just before it and
    // not with the first one.
    const Case cases[] = {
        {"colour",
         [&] {
             // The field is written directly, with no setter call to announce the change.
             label->Color = {1, 0, 0, 1};
         },
         [](const UIQuad& a, const UIQuad& b) { return a.Color != b.Color; }},
        {"tint",
         [&] {
             label->SetTint({0.5f, 0.5f, 0.5f, 1});
         },
         [](const UIQuad& a, const UIQuad& b) { return a.Color != b.Color; }},
        {"position",
         [&] {
             rect->AnchoredPosition = {150, 120};
         },
         [](const UIQuad& a, const UIQuad& b) { return a.Rect.x != b.Rect.x && a.Rect.y != b.Rect.y; }},
        {"text", [&] { label->SetText("61"); }, [](const UIQuad& a, const UIQuad& b) { return a.UvMin != b.UvMin; }},
        {"canvas scale",
         [&] {
             // The scale doubles, so a ratio of 1.5 leaves ample room for rounding.
             canvas->DesignResolution = {640, 360};
         },
         [](const UIQuad& a, const UIQuad& b) { return a.Rect.Height > b.Rect.Height * 1.5f; }},
    };
    for (const Case& c : cases) {
        const std::vector<UIQuad> before = UI().DrawList();
        c.change();
        Frame();
        ASSERT_EQ(UI().DrawList().size(), before.size()) << c.what;
        // The last quad is the one to compare: going from "60" to "61" changes the second glyph
        // while the 6 keeps its patch of the atlas.
        EXPECT_TRUE(c.shows(UI().DrawList().back(), before.back())) << c.what;
    }
}

TEST_F(UILabel, ADrawListNobodyDrawsIsNotBuiltButThePointerStillFindsTheUI) {
    MakeLabel("60", {100, 100, 300, 100});
    Frame();
    ASSERT_FALSE(UI().DrawList().empty());
    UI().SetDrawListUsed(false);
    Frame();
    EXPECT_TRUE(UI().DrawList().empty());
    // The point lies inside the label, which spans x 100 to 400 and y 100 to 200, so finding it
    // must not depend on the quads.
    EXPECT_NE(UI().PointerTargetAt({150, 150}), nullptr);
    UI().SetDrawListUsed(true);
    Frame();
    EXPECT_EQ(UI().DrawList().size(), 2u);
}

}  // namespace
}  // namespace mf::test
