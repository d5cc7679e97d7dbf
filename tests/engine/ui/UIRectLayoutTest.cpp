// Layout of anchored rectangles: anchors, pivots and sizes inside the parent, the canvas scale,
// local scale and rotation carried down to children, and positions in screen pixels.
#include <cmath>

#include "UIFixture.h"

namespace mf::test {
namespace {

// Builds small trees of rectangles, sets their anchors, pivots, scale and rotation, and reads the
// outcome back as corners, bounds or pivot positions. No frame runs in these tests, so every
// getter has to reflect the fields as they are at the call. Pixels count from the bottom-left of
// the screen with y upwards. ExpectRect compares position and size to a thousandth and prints its
// label, which tells the rows of a table apart.
void ExpectRect(const Rect2& actual, const Rect2& expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-3f) << what;
    EXPECT_NEAR(actual.Width, expected.Width, 1e-3f) << what;
    EXPECT_NEAR(actual.Height, expected.Height, 1e-3f) << what;
}

class UILayout : public UIFixture {};

TEST_F(UILayout, AnchorsPivotAndSizeInsideTheParent) {
    canvas->DesignResolution = {640, 360};  // two pixels per canvas unit
    // In canvas units the panel spans 100..500 by 50..250. The expected values are worked out in
    // those units and then doubled to pixels.
    UIRect* panel = AddRect("Panel", nullptr, {100, 50, 400, 200});
    struct Case {
        const char* name;
        Vec2 anchorMin, anchorMax, pivot, position, sizeOffset;
        Rect2 expectedPixels;
    };
    // A size is the span between the anchors plus the size offset: stretched gives 400 - 20 = 380
    // by 200 - 20 = 180. The position moves the pivot from its place in the anchor span: top right
    // puts the pivot at (490, 240), so a 40 x 20 rect starts at (450, 220), or (900, 440) in
    // pixels.
    const Case cases[] = {
        {"centred",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0, 0},
         {40, 20},
         {(300 - 20) * 2, (150 - 10) * 2, 80, 40}},
        {"top right corner", {1, 1}, {1, 1}, {1, 1}, {-10, -10}, {40, 20}, {(500 - 50) * 2, (250 - 30) * 2, 80, 40}},
        {"stretched with margins",
         {0, 0},
         {1, 1},
         {0.5f, 0.5f},
         {0, 0},
         {-20, -20},
         {110 * 2, 60 * 2, 380 * 2, 180 * 2}},
        {"left strip", {0, 0}, {0, 1}, {0, 0.5f}, {5, 0}, {30, 0}, {105 * 2, 50 * 2, 60, 400}},
        {"half filled", {0, 0}, {0.5f, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {100 * 2, 50 * 2, 400, 400}},
    };
    for (const Case& c : cases) {
        SceneObject* o = scene.CreateObject(c.name, &panel->GetObject());
        auto* r = o->AddComponent<UIRect>();
        r->AnchorMin = c.anchorMin;
        r->AnchorMax = c.anchorMax;
        r->Pivot = c.pivot;
        r->AnchoredPosition = c.position;
        r->SizeOffset = c.sizeOffset;
        ExpectRect(r->ScreenRect(), c.expectedPixels, c.name);
    }
}

TEST_F(UILayout, ParentScaleAndRotationCarryChildren) {
    UIRect* parent = AddRect("Parent", nullptr, {100, 100, 200, 100});
    parent->Pivot = {0.5f, 0.5f};
    parent->AnchoredPosition = {200, 150};  // centre (200, 150), spans 100..300 x 100..200
    UIRect* child = AddRect("Child", &parent->GetObject(), {0, 0, 20, 10});  // parent's bottom-left corner

    parent->GetTransform().SetLocalScale({2, 2, 1});
    // The child's corner (100, 100) is 100 left of and 50 below the parent's centre. Doubling
    // those distances gives (200 - 200, 150 - 100) = (0, 50), and the size doubles too.
    ExpectRect(child->ScreenRect(), {0, 50, 40, 20}, "doubled about the parent's centre");

    // Back to scale one, so the turn is checked by itself.
    parent->GetTransform().SetLocalScale({1, 1, 1});
    parent->GetTransform().SetLocalRotation(Quat::Euler(0, 0, 90));
    // The child's corner (100, 100) turns a quarter about (200, 150) to (250, 50).
    Vec3 corners[4];
    // Corner 0 stays the child's own bottom-left corner as it turns. It ends at the right-hand
    // side of the bounds, which is why ScreenRect below starts at x = 240 and not 250.
    child->GetWorldCorners(corners);
    EXPECT_NEAR(corners[0].x, 250, 1e-3f);
    EXPECT_NEAR(corners[0].y, 50, 1e-3f);
    ExpectRect(child->ScreenRect(), {240, 50, 10, 20}, "turned a quarter");
}

TEST_F(UILayout, WorldPositionIsThePivotInPixels) {
    canvas->DesignResolution = {640, 360};
    UIRect* r = AddRect("Banner", nullptr, {10, 20, 100, 50});
    r->Pivot = {0.5f, 0.5f};
    r->AnchoredPosition = {100, 100};
    Vec3 p = r->WorldPosition();
    EXPECT_NEAR(p.x, 200, 1e-3f);
    EXPECT_NEAR(p.y, 200, 1e-3f);

    // The setter takes pixels but stores canvas units: 1620 pixels to the left at two pixels per
    // unit moves AnchoredPosition by 810.
    r->SetWorldPosition({200 - 1620, 200, 0});             // one and a half 1080-pixel screens to the left
    EXPECT_NEAR(r->AnchoredPosition.x, 100 - 810, 1e-3f);  // in canvas units
    EXPECT_NEAR(r->AnchoredPosition.y, 100, 1e-3f);
    EXPECT_NEAR(r->WorldPosition().x, 200 - 1620, 1e-3f);

    r->GetTransform().SetLocalScale({1.5f, 1, 1});
    Vec2 s = r->WorldScale();
    EXPECT_NEAR(s.x, 3, 1e-5f);  // canvas scale 2 times local 1.5
    EXPECT_NEAR(s.y, 2, 1e-5f);
    EXPECT_NEAR(r->WorldPosition().x, 200 - 1620, 1e-3f);  // scaling about the pivot keeps it put
}

TEST_F(UILayout, ChildOfTurnedParentLandsWhereAskedInPixels) {
    UIRect* parent = AddRect("Parent", nullptr, {400, 300, 200, 200});
    parent->GetTransform().SetLocalRotation(Quat::Euler(0, 0, 30));
    parent->GetTransform().SetLocalScale({2, 2, 1});
    UIRect* knob = AddRect("Knob", &parent->GetObject(), {0, 0, 10, 10});
    knob->Pivot = {0.5f, 0.5f};
    // The parent's turn and scale must be undone to find the stored position. From its pivot at
    // (400, 300) the target is (240, 60) away; turned back by 30 degrees and halved, that is about
    // (118.9, -34.0) in the parent's units.
    knob->SetWorldPosition({640, 360, 0});
    Vec3 p = knob->WorldPosition();
    EXPECT_NEAR(p.x, 640, 1e-2f);
    EXPECT_NEAR(p.y, 360, 1e-2f);
}

TEST_F(UILayout, PlainObjectsBetweenRectsPassTheLayoutThrough) {
    UIRect* panel = AddRect("Panel", nullptr, {100, 100, 200, 200});
    // Has no rectangle of its own, so the leaf's anchors are measured against the panel, the
    // nearest rect above it.
    SceneObject* group = scene.CreateObject("Group", &panel->GetObject());
    SceneObject* leaf = scene.CreateObject("Leaf", group);
    auto* r = leaf->AddComponent<UIRect>();
    r->AnchorMin = {0, 0};
    r->AnchorMax = {1, 1};
    r->SizeOffset = {0, 0};
    ExpectRect(r->ScreenRect(), {100, 100, 200, 200}, "fills the panel two levels up");
}

TEST_F(UILayout, CanvasCentreIsTheScreenCentre) {
    Vec3 c = canvas->WorldPosition();
    EXPECT_EQ(c.x, 640);
    EXPECT_EQ(c.y, 360);
    scene.SetScreen({1080, 1920});
    // Changed together with the screen, so width and height both give a ratio of one.
    canvas->DesignResolution = {1080, 1920};
    EXPECT_NEAR(canvas->ScaleFactor(), 1, 1e-6f);
    ExpectRect(canvas->CanvasRect(), {0, 0, 1080, 1920}, "portrait canvas");
}

}  // namespace
}  // namespace mf::test
