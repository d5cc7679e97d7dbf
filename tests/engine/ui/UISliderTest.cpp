// Sliders: the value clamps to the range and stretches the fill along the slider's direction.
#include "UIFixture.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UISlider.h"

namespace mf::test {
namespace {

// Drives a slider whose fill is stretched by its anchors alone. The bar holds a fill area and that
// holds the fill, both with zero size offset, so the share of the range that SetValue writes into
// the fill's anchors becomes the same share of the bar's 400 x 20 pixels. Layout can be read
// straight after SetValue, while the draw list is read after a frame. The last test builds a
// second, inactive slider to see when a value set as a plain field takes effect.
class UISliders : public UIFixture {
protected:
    void SetUp() override {
        UIFixture::SetUp();
        bar = AddRect("Bar", nullptr, {100, 50, 400, 20});
        slider = bar->GetObject().AddComponent<UISlider>();
        UIRect* fillArea = AddRect("Fill Area", &bar->GetObject(), {0, 0, 0, 0});
        // AddRect leaves both anchors at the corner; raising the upper one makes the area cover
        // the whole bar, 100..500 by 50..70.
        fillArea->AnchorMax = {1, 1};
        fill = AddRect("Fill", &fillArea->GetObject(), {0, 0, 0, 0});
        fill->AnchorMax = {1, 1};
        fill->GetObject().AddComponent<UIImage>();
        slider->FillRect = fill;
    }
    UIRect* bar = nullptr;
    UIRect* fill = nullptr;
    UISlider* slider = nullptr;
};

TEST_F(UISliders, FillFollowsTheValueInEveryDirection) {
    struct Case {
        SliderDirection direction;
        float value;
        Rect2 fillPixels;
    };
    // The fill stays attached to the side it grows from. RightToLeft at 0.75 is 300 wide and ends
    // at 500, so it starts at 200; TopToBottom at 0.25 is 5 high and hangs from 70, so it starts
    // at 65.
    const Case cases[] = {
        {SliderDirection::LeftToRight, 0.25f, {100, 50, 100, 20}},
        {SliderDirection::LeftToRight, 1, {100, 50, 400, 20}},
        {SliderDirection::LeftToRight, 0, {100, 50, 0, 20}},
        {SliderDirection::RightToLeft, 0.75f, {200, 50, 300, 20}},
        {SliderDirection::BottomToTop, 0.5f, {100, 50, 400, 10}},
        {SliderDirection::TopToBottom, 0.25f, {100, 65, 400, 5}},
    };
    for (const Case& c : cases) {
        // Every row starts from full anchors, as an earlier direction may have narrowed the other
        // axis: RightToLeft at 0.75 begins a quarter along, but the BottomToTop row after it
        // expects the full width.
        fill->AnchorMin = {0, 0};
        fill->AnchorMax = {1, 1};
        slider->Direction = c.direction;
        slider->SetValue(c.value);
        Rect2 r = fill->ScreenRect();
        EXPECT_NEAR(r.x, c.fillPixels.x, 1e-3f) << static_cast<int>(c.direction) << " at " << c.value;
        EXPECT_NEAR(r.y, c.fillPixels.y, 1e-3f) << static_cast<int>(c.direction) << " at " << c.value;
        EXPECT_NEAR(r.Width, c.fillPixels.Width, 1e-3f) << static_cast<int>(c.direction) << " at " << c.value;
        EXPECT_NEAR(r.Height, c.fillPixels.Height, 1e-3f) << static_cast<int>(c.direction) << " at " << c.value;
    }
}

TEST_F(UISliders, ValueClampsToItsRange) {
    slider->MinValue = 10;
    slider->MaxValue = 20;
    slider->SetValue(12.5f);
    EXPECT_FLOAT_EQ(slider->Value(), 12.5f);
    EXPECT_FLOAT_EQ(slider->NormalizedValue(), 0.25f);
    EXPECT_FLOAT_EQ(fill->AnchorMax.x, 0.25f);
    slider->SetValue(25);
    EXPECT_FLOAT_EQ(slider->Value(), 20);
    slider->SetValue(-3);
    EXPECT_FLOAT_EQ(slider->Value(), 10);
    EXPECT_FLOAT_EQ(fill->AnchorMax.x, 0);
    // The range is now 10..10, so dividing by its length would be 0 / 0. The share must come out
    // as zero instead.
    slider->MaxValue = 10;
    EXPECT_FLOAT_EQ(slider->NormalizedValue(), 0) << "an empty range reads as empty";
}

TEST_F(UISliders, TheDrawnFillGrowsWithTheValue) {
    slider->SetValue(0.75f);
    Frame();
    // The bar, the slider and the fill area have no graphic, so the fill's image is the only quad.
    // Its width is the value times 400.
    ASSERT_EQ(UI().DrawList().size(), 1u);
    EXPECT_NEAR(UI().DrawList()[0].Rect.Width, 300, 1e-3f);
    slider->SetValue(0.1f);
    Frame();
    EXPECT_NEAR(UI().DrawList()[0].Rect.Width, 40, 1e-3f);
    slider->SetValue(0);
    Frame();
    EXPECT_TRUE(UI().DrawList().empty()) << "an empty fill draws nothing";
}

TEST_F(UISliders, TheDesignedValueShowsOnceCreated) {
    SceneObject* proto = scene.CreateObject("Proto", canvasObject);
    // Inactive before any component is added, so the slider does not come alive while its fill and
    // value are still unset.
    proto->SetActive(false);
    auto* r = proto->AddComponent<UIRect>();
    r->AnchorMin = {0, 0};
    r->AnchorMax = {0, 0};
    r->SizeOffset = {200, 10};
    auto* s = proto->AddComponent<UISlider>();
    SceneObject* f = scene.CreateObject("Fill", proto);
    auto* fr = f->AddComponent<UIRect>();
    fr->AnchorMax = {1, 1};
    s->FillRect = fr;
    // Written as a field, not through SetValue, so nothing reaches the fill's anchors until
    // activation applies it.
    s->CurrentValue = 0.4f;
    EXPECT_FLOAT_EQ(fr->AnchorMax.x, 1) << "nothing moves before the slider exists in play";
    proto->SetActive(true);
    EXPECT_FLOAT_EQ(fr->AnchorMax.x, 0.4f);
}

}  // namespace
}  // namespace mf::test
