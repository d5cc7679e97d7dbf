// World and local placement through the hierarchy.
#include <gtest/gtest.h>

#include "engine/scene/Scene.h"
#include "tests/support/ExpectNear.h"

namespace mf {
namespace {

using test::ExpectNear;

TEST(Transform, ChildFollowsParentPlacement) {
    Scene scene;
    SceneObject* parent = scene.CreateObject("parent");
    SceneObject* child = scene.CreateObject("child", parent);
    parent->GetTransform().SetLocalPosition({10, 0, 0});
    parent->GetTransform().SetLocalRotation(Quat::Euler(0, 90, 0));
    parent->GetTransform().SetLocalScale({2, 2, 2});
    child->GetTransform().SetLocalPosition({0, 0, 1});
    // Scale applies first, then rotation, then translation: (0, 0, 1) doubles to (0, 0, 2), the 90
    // degree turn about y makes it (2, 0, 0), and the parent's position adds 10.
    ExpectNear(child->GetTransform().Position(), {12, 0, 0});
    ExpectNear(child->GetTransform().Forward(), Vec3::Right());
    ExpectNear(child->GetTransform().WorldScale(), {2, 2, 2});
    // The same steps undone in reverse: subtract 10, turn back, halve.
    ExpectNear(parent->GetTransform().PointToLocal({12, 0, 0}), {0, 0, 1});

    uint32_t before = child->GetTransform().Version();
    parent->GetTransform().Translate({0, 1, 0});  // moving the parent moves (and re-versions) the child
    ExpectNear(child->GetTransform().Position(), {12, 1, 0});
    EXPECT_NE(child->GetTransform().Version(), before);

    // Sets a world position, so the parent's move, turn and scale must be taken out before it is
    // stored as a local one.
    child->GetTransform().SetPosition({0, 0, 0});
    ExpectNear(child->GetTransform().Position(), {0, 0, 0});
}

TEST(Transform, ReparentingKeepsWorldOrLocalPlacementAsAsked) {
    Scene scene;
    SceneObject* a = scene.CreateObject("a");
    SceneObject* b = scene.CreateObject("b");
    a->GetTransform().SetPosition({5, 0, 0});
    SceneObject* c = scene.CreateObject("c");
    c->GetTransform().SetPosition({1, 1, 1});

    // true keeps the world position, so the local one becomes 1 - 5 = -4 in x. false below keeps
    // that local value, and as b sits at the origin it is also the new world position.
    c->SetParent(a, true);
    ExpectNear(c->GetTransform().Position(), {1, 1, 1});
    ExpectNear(c->GetTransform().LocalPosition(), {-4, 1, 1});
    c->SetParent(b, false);
    ExpectNear(c->GetTransform().Position(), {-4, 1, 1});
    EXPECT_EQ(b->ChildCount(), 1);
    EXPECT_EQ(a->ChildCount(), 0);

    SceneObject* d = scene.CreateObject("d", b);
    d->SetAsFirstChild();
    EXPECT_EQ(b->Child(0), d);
    EXPECT_EQ(scene.Find("b/c"), c);
    // Accepting this would close a loop in the hierarchy, so the call leaves b as a root.
    b->SetParent(d);  // a parent cannot move under its own child
    EXPECT_EQ(b->Parent(), nullptr);
}

TEST(Transform, MovingUnderAnInactiveParentDeactivates) {
    Scene scene;
    SceneObject* off = scene.CreateObject("off");
    off->SetActive(false);
    SceneObject* o = scene.CreateObject("o");
    o->SetParent(off);
    // The object's own flag stays set under the inactive parent, and that is why it becomes active
    // again as soon as it is moved back to the root.
    EXPECT_TRUE(o->ActiveSelf());
    EXPECT_FALSE(o->ActiveInHierarchy());
    o->SetParent(nullptr);
    EXPECT_TRUE(o->ActiveInHierarchy());
}

}  // namespace
}  // namespace mf
