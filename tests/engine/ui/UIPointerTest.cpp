// Whether a pointer is over the UI: raycast targets, what canvas groups let through, which finger
// or the mouse is asked about, and the top-most graphic under a point.
#include "UIFixture.h"
#include "engine/ui/UICanvasGroup.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIText.h"

namespace mf::test {
namespace {

// Puts images and labels on the fixture's canvas and asks UISystem what lies under a point.
// IsPointerOverUI answers for a pointer id from the input already fed, so those tests drive a
// frame first; PointerTargetAt takes a screen point, needs no input and returns the top graphic or
// null. Fields, active state and draw order are often changed between two queries with no frame in
// between, so a query has to work from the scene as it stands at the call.
class UIPointer : public UIFixture {
protected:
    void MouseAt(Vec2 p) {
        Frame([&] { Input::FeedMouseMove(p); });
    }
};

TEST_F(UIPointer, MouseOverAnImageAndBesideIt) {
    AddWidget<UIImage>("Panel", nullptr, {100, 100, 200, 50});
    // The panel covers 100..300 by 100..150 and its edges are half-open: the lower left corner
    // (100, 100) hits, while x = 300 and y = 150 already miss. Two panels side by side therefore
    // never both claim their shared edge.
    const struct {
        Vec2 at;
        bool over;
    } cases[] = {{{150, 120}, true},  {{100, 100}, true}, {{299, 149}, true}, {{300, 120}, false},
                 {{150, 150}, false}, {{99, 120}, false}, {{640, 360}, false}};
    for (const auto& c : cases) {
        MouseAt(c.at);
        EXPECT_EQ(UI().IsPointerOverUI(UISystem::MOUSE_POINTER), c.over) << c.at.x << ", " << c.at.y;
    }
}

TEST_F(UIPointer, RaycastTargetOffLetsThePointerThrough) {
    auto* image = AddWidget<UIImage>("Decoration", nullptr, {0, 0, 400, 400});
    // Created after the image, so it is drawn over it and is the first to be asked.
    auto* label = AddWidget<UIText>("Caption", nullptr, {0, 0, 400, 400});
    label->Content = "HUD";
    MouseAt({50, 50});
    EXPECT_TRUE(UI().IsPointerOverUI(UISystem::MOUSE_POINTER));
    // The mouse stays at (50, 50) and no frame runs. The answer is still true because the image
    // underneath now catches the pointer, which the PointerTargetAt check tells apart from the
    // label.
    label->CatchesPointer = false;
    EXPECT_TRUE(UI().IsPointerOverUI(UISystem::MOUSE_POINTER));
    EXPECT_EQ(UI().PointerTargetAt({50, 50}), image);
    image->CatchesPointer = false;
    EXPECT_FALSE(UI().IsPointerOverUI(UISystem::MOUSE_POINTER));
}

TEST_F(UIPointer, CanvasGroupsBlockOrLetThroughTheirWholeSubtree) {
    UIRect* dialog = AddRect("Dialog", nullptr, {0, 0, 600, 600});
    auto* group = dialog->GetObject().AddComponent<UICanvasGroup>();
    UIRect* box = AddRect("Box", &dialog->GetObject(), {100, 100, 200, 200});
    AddWidget<UIImage>("Frame", &box->GetObject(), {0, 0, 200, 200});
    // On screen this lies within the dialog's 0..600 square, but its parent is the canvas. It is
    // hit in every row because groups act down the object tree, not over an area.
    AddWidget<UIImage>("Hud", nullptr, {500, 500, 100, 100});  // outside the group

    struct Case {
        const char* name;
        bool blocks, enabled, innerBlocks;
        bool overBox, overHud;
    };
    // The box is hit only if the inner group blocks and the outer one either blocks or is
    // disabled. In the third row the outer group says false but is disabled, so it is ignored; in
    // the last row the inner group's false is enough to let the pointer through.
    const Case cases[] = {
        {"group blocks", true, true, true, true, true},
        {"group lets through", false, true, true, false, true},
        {"disabled group has no say", false, false, true, true, true},
        {"a nested group cannot undo its parent", false, true, true, false, true},
        {"a nested group blocks on its own", true, true, false, false, true},
    };
    auto* inner = box->GetObject().AddComponent<UICanvasGroup>();
    for (const Case& c : cases) {
        // The same two groups serve every row, so all three switches are written each time and
        // nothing carries over from the row before.
        group->BlocksPointer = c.blocks;
        group->SetEnabled(c.enabled);
        inner->BlocksPointer = c.innerBlocks;
        EXPECT_EQ(UI().PointerTargetAt({150, 150}) != nullptr, c.overBox) << c.name;
        EXPECT_EQ(UI().PointerTargetAt({550, 550}) != nullptr, c.overHud) << c.name;
    }
}

TEST_F(UIPointer, InactiveObjectsAndDisabledGraphicsCatchNothing) {
    auto* image = AddWidget<UIImage>("Button", nullptr, {0, 0, 100, 100});
    EXPECT_NE(UI().PointerTargetAt({50, 50}), nullptr);
    // Each switch is turned back on before the next goes off, so every null has a single cause:
    // the graphic, then its object, then the canvas.
    image->SetEnabled(false);
    EXPECT_EQ(UI().PointerTargetAt({50, 50}), nullptr);
    image->SetEnabled(true);
    image->GetObject().SetActive(false);
    EXPECT_EQ(UI().PointerTargetAt({50, 50}), nullptr);
    image->GetObject().SetActive(true);
    canvas->SetEnabled(false);
    EXPECT_EQ(UI().PointerTargetAt({50, 50}), nullptr);
    canvas->SetEnabled(true);
    EXPECT_EQ(UI().PointerTargetAt({50, 50}), image);
}

TEST_F(UIPointer, FingersAndTheMouseAreAskedAboutSeparately) {
    AddWidget<UIImage>("Button", nullptr, {0, 0, 100, 100});
    // Three pointers in one frame: finger 3 on the button, finger 4 and the mouse off it. The next
    // frame swaps finger 3 and the mouse, so an answer taken from the wrong pointer's position
    // would show.
    Frame([] {
        Input::FeedMouseMove({500, 500});
        Input::FeedTouch(3, {50, 50}, TouchPhase::Began);
        Input::FeedTouch(4, {700, 50}, TouchPhase::Began);
    });
    EXPECT_TRUE(UI().IsPointerOverUI(3));
    EXPECT_FALSE(UI().IsPointerOverUI(4));
    EXPECT_FALSE(UI().IsPointerOverUI(UISystem::MOUSE_POINTER));
    EXPECT_FALSE(UI().IsPointerOverUI(5)) << "a finger that is not down is over nothing";
    Frame([] {
        Input::FeedTouch(3, {600, 50}, TouchPhase::Moved);
        Input::FeedMouseMove({50, 50});
    });
    EXPECT_FALSE(UI().IsPointerOverUI(3));
    EXPECT_TRUE(UI().IsPointerOverUI(UISystem::MOUSE_POINTER));
}

TEST_F(UIPointer, TheLastDrawnGraphicIsOnTopAndScaledRectsCatchWhereTheyShow) {
    auto* back = AddWidget<UIImage>("Back", nullptr, {0, 0, 300, 300});
    auto* front = AddWidget<UIImage>("Front", nullptr, {100, 100, 50, 50});
    EXPECT_EQ(UI().PointerTargetAt({120, 120}), front);
    EXPECT_EQ(UI().PointerTargetAt({20, 20}), back);
    front->GetObject().SetSiblingIndex(0);  // now drawn first, so under the back panel
    EXPECT_EQ(UI().PointerTargetAt({120, 120}), back);

    // The back panel has to go, or it would cover both points checked below.
    back->GetObject().SetActive(false);
    // With the pivot in the middle at (125, 125) the square still covers 100..150, and scaling
    // grows it evenly: 125 - 25 * 3 = 50 and 125 + 25 * 3 = 200.
    front->GetObject().FindComponent<UIRect>()->Pivot = {0.5f, 0.5f};
    front->GetObject().FindComponent<UIRect>()->AnchoredPosition = {125, 125};
    front->GetTransform().SetLocalScale({3, 3, 1});  // now spans 50..200
    EXPECT_EQ(UI().PointerTargetAt({60, 190}), front);
    EXPECT_EQ(UI().PointerTargetAt({40, 125}), nullptr);
    front->GetTransform().SetLocalScale({0, 0, 1});
    EXPECT_EQ(UI().PointerTargetAt({125, 125}), nullptr) << "a collapsed rect catches nothing";
}

TEST_F(UIPointer, LaterCanvasesAreOnTop) {
    auto* below = AddWidget<UIImage>("Below", nullptr, {0, 0, 100, 100});
    SceneObject* popupObject = scene.CreateObject("Popups");
    auto* popups = popupObject->AddComponent<Canvas>();
    // The same scale as the first canvas, so both images cover the same pixels and only canvas
    // order decides.
    popups->DesignResolution = {1280, 720};
    auto* above = AddWidget<UIImage>("Above", popupObject, {0, 0, 100, 100});
    EXPECT_EQ(UI().PointerTargetAt({50, 50}), above);
    // With equal draw orders the canvas created later won; an explicit order of 5 now outranks
    // creation order.
    canvas->DrawOrder = 5;
    EXPECT_EQ(UI().PointerTargetAt({50, 50}), below);
}

}  // namespace
}  // namespace mf::test
