// The draw list: canvases in order, subtrees depth first, what is hidden is not drawn, canvas
// groups fade their subtree, textures pass through, and steady frames allocate nothing.
#include "UIFixture.h"
#include "engine/core/AllocationCounter.h"
#include "engine/render/Texture.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UICanvasGroup.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UISlider.h"
#include "engine/ui/UIText.h"

namespace mf::test {
namespace {

// Builds small widget trees, runs whole frames and reads back the quads that the UI system left in
// its draw list. Images get their own red values, so a plain list of reds shows both the drawing
// order and what was left out. Component changes are followed by a Frame() call before the list is
// compared, because the list is read as the last frame left it. The last test instead counts
// allocations while the same kind of frames run with input.
class UIDrawing : public UIFixture {
protected:
    // Images told apart by their red channel.
    UIImage* Marked(const char* name, SceneObject* parent, float mark, Rect2 at = {0, 0, 10, 10}) {
        auto* image = AddWidget<UIImage>(name, parent, at);
        image->Color = {mark, 0, 0, 1};
        return image;
    }
    // Exact float comparison works here because the reds are literals that reach the list
    // unchanged; a computed colour would need a tolerance.
    std::vector<float> Marks() {
        std::vector<float> marks;
        for (const UIQuad& q : UI().DrawList()) marks.push_back(q.Color.r);
        return marks;
    }
};

TEST_F(UIDrawing, CanvasesBySortingOrderThenHierarchyAndEachSubtreeDepthFirst) {
    UIImage* panel = Marked("Panel", nullptr, 0.1f);
    Marked("Icon", &panel->GetObject(), 0.2f);
    Marked("Label", nullptr, 0.3f);

    // Created without a parent, so this is a second root canvas after the fixture's own, and at
    // equal order its banner comes last.
    SceneObject* popupsObject = scene.CreateObject("Popups");
    auto* popups = popupsObject->AddComponent<Canvas>();
    Marked("Banner", popupsObject, 0.4f);

    Frame();
    EXPECT_EQ(Marks(), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));

    // Raising the first canvas above the second moves its whole content behind 0.4 in the list,
    // with 0.1, 0.2, 0.3 still in their own order.
    canvas->DrawOrder = 1;
    Frame();
    EXPECT_EQ(Marks(), (std::vector<float>{0.4f, 0.1f, 0.2f, 0.3f}));

    // With equal orders again, the sibling index alone must keep 0.4 in front; without that move
    // the list would return to the first expectation.
    canvas->DrawOrder = 0;
    popupsObject->SetSiblingIndex(0);  // same order: hierarchy decides
    Frame();
    EXPECT_EQ(Marks(), (std::vector<float>{0.4f, 0.1f, 0.2f, 0.3f}));

    popups->SetEnabled(false);
    Frame();
    EXPECT_EQ(Marks(), (std::vector<float>{0.1f, 0.2f, 0.3f}));
}

TEST_F(UIDrawing, HiddenThingsAreNotDrawn) {
    UIImage* panel = Marked("Panel", nullptr, 0.1f);
    UIImage* icon = Marked("Icon", &panel->GetObject(), 0.2f);
    Marked("Label", nullptr, 0.3f);

    panel->SetEnabled(false);  // only the panel's own image
    Frame();
    EXPECT_EQ(Marks(), (std::vector<float>{0.2f, 0.3f}));
    panel->SetEnabled(true);
    panel->GetObject().SetActive(false);  // the panel and everything in it
    Frame();
    EXPECT_EQ(Marks(), (std::vector<float>{0.3f}));
    panel->GetObject().SetActive(true);
    // Zero alpha removes the quad from the list altogether, rather than leaving an invisible one.
    icon->Color.a = 0;
    Frame();
    EXPECT_EQ(Marks(), (std::vector<float>{0.1f, 0.3f}));

    // Becomes the panel's last child, so 0.5 is expected after the panel and before Label; the
    // icon is still transparent and stays out.
    SceneObject* nested = scene.CreateObject("Nested", &panel->GetObject());
    auto* inner = nested->AddComponent<Canvas>();
    Marked("Inner", nested, 0.5f);
    inner->SetEnabled(false);
    Frame();
    EXPECT_EQ(Marks(), (std::vector<float>{0.1f, 0.3f})) << "a switched-off inner canvas hides its content";
    inner->SetEnabled(true);
    Frame();
    EXPECT_EQ(Marks(), (std::vector<float>{0.1f, 0.5f, 0.3f})) << "an inner canvas draws in its place";
}

TEST_F(UIDrawing, CanvasGroupAlphaFadesItsSubtreeOnly) {
    // A bare rectangle without an image, so the dialog adds no quad and three are expected.
    UIRect* dialog = AddRect("Dialog", nullptr, {0, 0, 500, 500});
    auto* group = dialog->GetObject().AddComponent<UICanvasGroup>();
    group->Alpha = 0.5f;
    UIImage* box = Marked("Box", &dialog->GetObject(), 0.1f);
    box->Color.a = 0.8f;
    auto* inner = box->GetObject().AddComponent<UICanvasGroup>();
    inner->Alpha = 0.5f;
    Marked("Close", &box->GetObject(), 0.2f);
    Marked("Hud", nullptr, 0.3f);

    Frame();
    const auto& q = UI().DrawList();
    ASSERT_EQ(q.size(), 3u);
    // Group alphas multiply down the tree: 0.5 * 0.5 = 0.25. The inner group also fades the box it
    // sits on, giving 0.8 * 0.25 = 0.2, while Hud outside both keeps 1.
    EXPECT_NEAR(q[0].Color.a, 0.8f * 0.25f, 1e-6f);
    EXPECT_NEAR(q[1].Color.a, 0.25f, 1e-6f);
    EXPECT_NEAR(q[2].Color.a, 1, 1e-6f);

    group->Alpha = 0;
    Frame();
    EXPECT_EQ(Marks(), (std::vector<float>{0.3f})) << "a fully faded group draws nothing";
}

TEST_F(UIDrawing, ImagesCarryTheirTextureAndTurn) {
    auto texture = std::make_shared<ImageTexture>(4, 4);
    UIImage* beams = Marked("Beams", nullptr, 1, {540, 260, 200, 200});
    beams->Image = texture;
    // Moving the pivot to the middle needs a matching position: 540 + 100 = 640 and 260 + 100 =
    // 360. The rectangle stays put, and the turn leaves its centre at 640.
    beams->GetObject().FindComponent<UIRect>()->Pivot = {0.5f, 0.5f};
    beams->GetObject().FindComponent<UIRect>()->AnchoredPosition = {640, 360};
    beams->GetTransform().SetLocalRotation(Quat::Euler(0, 0, 30));
    Frame();
    ASSERT_EQ(UI().DrawList().size(), 1u);
    const UIQuad& q = UI().DrawList()[0];
    EXPECT_EQ(q.Image, texture.get());
    EXPECT_EQ(q.UvMin, Vec2(0, 0));
    EXPECT_EQ(q.UvMax, Vec2(1, 1));
    // The turn travels separately in radians, about 0.524 for 30 degrees, so the width below is
    // still the unrotated 200.
    EXPECT_NEAR(q.Angle, 30 * DEG2RAD, 1e-5f);
    EXPECT_NEAR(q.Rect.Center().x, 640, 1e-3f);
    EXPECT_NEAR(q.Rect.Width, 200, 1e-3f);

    beams->GetTransform().SetLocalRotation(Quat::Identity());
    beams->GetTransform().SetLocalScale({-1, 1, 1});
    Frame();
    const UIQuad& mirrored = UI().DrawList()[0];
    // The negative scale must not produce a negative width; the flip lives in the texture
    // coordinates. Either axis may carry it, since flipping y plus a half turn looks the same as
    // flipping x.
    EXPECT_NEAR(mirrored.Rect.Width, 200, 1e-3f);
    EXPECT_NE(mirrored.UvMin.x, mirrored.UvMax.x);
    EXPECT_TRUE(mirrored.UvMin.x > mirrored.UvMax.x || mirrored.UvMin.y > mirrored.UvMax.y)
        << "a mirrored image shows its texture flipped";
}

TEST_F(UIDrawing, SteadyFramesAllocateNothing) {
    UIRect* hud = AddRect("Hud", nullptr, {0, 0, 1280, 720});
    hud->GetObject().AddComponent<UICanvasGroup>();
    Marked("Back", &hud->GetObject(), 0.1f, {0, 0, 300, 100});
    auto* label = AddWidget<UIText>("Stars", &hud->GetObject(), {10, 10, 300, 80});
    label->Content = "Stars: 0";
    auto* buttonImage = Marked("Button", &hud->GetObject(), 0.2f, {400, 10, 100, 100});
    buttonImage->GetObject().AddComponent<UIButton>();
    UIRect* bar = AddRect("Bar", &hud->GetObject(), {600, 10, 400, 20});
    auto* slider = bar->GetObject().AddComponent<UISlider>();
    slider->FillRect =
        AddWidget<UIImage>("Fill", &bar->GetObject(), {0, 0, 0, 20})->GetObject().FindComponent<UIRect>();

    auto play = [&](int frame) {
        Frame([&] {
            // The pointer stays inside the button, x 450 and y 50 to 56, while the mouse button is
            // held for five frames and released for five, so presses and releases keep occurring.
            Input::FeedMouseMove({450.0f, 50.0f + (frame % 7)});
            Input::FeedMouseButton(0, frame % 10 < 5);
            Input::FeedTouch(1, {100.0f + frame, 300}, frame % 20 == 0 ? TouchPhase::Began : TouchPhase::Moved);
        });
        label->SetText("Stars: ", 37);
        slider->SetValue((frame % 10) / 10.0f);
        UI().IsPointerOverUI(1);
    };
    uint64_t start = AllocationCount();
    // Thirty frames cover three full press and slider cycles, so the measured frames repeat work
    // already done once.
    for (int f = 0; f < 30; ++f) play(f);  // warm up: atlas baked, lists grown
    uint64_t before = AllocationCount();
    // A counter that never moves would also pass the zero check below, so it must first be seen to
    // grow.
    ASSERT_GT(before, start) << "the allocation counter is not hooked into this test program";
    for (int f = 30; f < 90; ++f) play(f);
    EXPECT_EQ(AllocationCount() - before, 0u);
    // Guards against passing merely because nothing was drawn.
    EXPECT_FALSE(UI().DrawList().empty());
}

}  // namespace
}  // namespace mf::test
