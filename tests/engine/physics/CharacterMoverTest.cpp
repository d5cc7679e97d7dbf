// The character mover: sliding, stopping, stepping, and never passing through walls.
#include <cmath>

#include "PhysicsTestUtil.h"

namespace mf::test {
namespace {

struct MoverScene : PhysicsScene {
    // A character of radius 0.5 and height 2 standing with its feet at `feet`.
    CharacterMover* Character(Vec3 feet = {}) {
        SceneObject* o = Make("character", feet);
        auto* m = o->AddComponent<CharacterMover>();
        m->SetCenter({0, 1, 0});
        return m;
    }
    // A wall 3 high, its near face at x = faceX, `thickness` thick along x.
    BoxCollider* Wall(float faceX, float thickness = 0.5f, float length = 200) {
        return BoxAt("wall", {faceX + thickness / 2, 1.5f, 0}, {thickness, 3, length});
    }
    // Moves at `speed` towards +x for `Seconds`, one move per frame, as the character does.
    CollisionFlags Walk(CharacterMover& m, Vec3 direction, float speed, float fps, float seconds) {
        CollisionFlags all = CollisionFlags::None;
        int frames = static_cast<int>(std::lround(seconds * fps));
        for (int i = 0; i < frames; ++i) {
            scene.Frame().Run(1.0f / fps);
            all |= m.Move(direction.Normalized() * (speed / fps));
        }
        return all;
    }
};

class CharacterMoverTest : public ::testing::Test, public MoverScene {};

TEST_F(CharacterMoverTest, MovesFreelyWhereNothingIsInTheWay) {
    CharacterMover* m = Character();
    SceneObject* saw = Make("saw", {0.8f, 0.5f, 0}, 10, &m->GetObject());
    Box(saw, {1, 0.1f, 1});  // carried in front: never in the way
    CollisionFlags flags = m->Move({2, 0, 1});
    EXPECT_EQ(flags, CollisionFlags::None);
    ExpectNear(m->GetTransform().Position(), {2, 0, 1}, 1e-4f);
    ExpectNear(saw->GetTransform().Position(), {2.8f, 0.5f, 1}, 1e-4f);  // moved at once, with its children
}

TEST_F(CharacterMoverTest, StopsAtAWallHeadOn) {
    CharacterMover* m = Character();
    Wall(3);
    CollisionFlags flags = Walk(*m, {1, 0, 0}, 5, 30, 2);
    EXPECT_TRUE(HasFlag(flags, CollisionFlags::Sides));
    float x = m->GetTransform().Position().x;
    EXPECT_LE(x, 3 - 0.5f);
    EXPECT_GE(x, 3 - 0.5f - m->SkinWidth() - 0.01f);
    EXPECT_NEAR(m->GetTransform().Position().z, 0, 1e-4f);
}

TEST_F(CharacterMoverTest, SlidesAlongAWallMetAtAnAngle) {
    CharacterMover* m = Character();
    // A wall along the line x = z + 3 (turned 45 degrees); the character heads along +x.
    SceneObject* wall = Make("wall", {3, 1.5f, 0});
    wall->GetTransform().SetRotation(Quat::Euler(0, 45, 0));
    Box(wall, {0.5f, 3, 40});
    Vec3 start = m->GetTransform().Position();
    CollisionFlags flags = Walk(*m, {1, 0, 0}, 5, 30, 2);
    EXPECT_TRUE(HasFlag(flags, CollisionFlags::Sides));
    Vec3 p = m->GetTransform().Position();
    // It got past the point where it first touched and went along the wall, on the near side.
    EXPECT_GT(p.x, 3);
    EXPECT_GT(p.z, 1.5f);
    Vec3 normal = Quat::Euler(0, 45, 0) * Vec3(-1, 0, 0);
    float gap = Dot(p - Vec3(3, 0, 0), normal) - 0.25f - 0.5f;  // from the capsule's side to the wall's face
    EXPECT_GE(gap, -1e-3f);
    EXPECT_LT(gap, 0.2f);
    EXPECT_LT(Distance(p, start), 10.0f);  // sliding never speeds it up
}

TEST_F(CharacterMoverTest, NeverPassesThroughAThinWall) {
    struct Case {
        float speed, fps, thickness;
    };
    const Case cases[] = {{15, 30, 0.05f}, {15, 60, 0.05f}, {15, 30, 0.01f}, {30, 30, 0.05f}, {15, 20, 0.02f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.speed << " units/s at " << c.fps << " fps, wall " << c.thickness);
        MoverScene s;
        CharacterMover* m = s.Character();
        s.Wall(2, c.thickness);
        s.Walk(*m, {1, 0, 0}, c.speed, c.fps, 2);
        EXPECT_LE(m->GetTransform().Position().x, 2 - 0.5f);
        // And coming back from the far side at an angle does not pass either.
        m->GetTransform().SetPosition({2 + c.thickness + 3, 0, 0});
        s.Walk(*m, {-1, 0, 0.3f}, c.speed, c.fps, 2);
        EXPECT_GE(m->GetTransform().Position().x, 2 + c.thickness + 0.5f);
    }
}

TEST_F(CharacterMoverTest, ClimbsLedgesUpToTheStepOffset) {
    struct Case {
        float ledge;
        bool climbs;
    };
    const Case cases[] = {{0.2f, true}, {0.5f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ledge);
        MoverScene s;
        s.BoxAt("ground", {0, -0.5f, 0}, {40, 1, 40});
        s.BoxAt("ledge", {7, c.ledge / 2, 0}, {10, c.ledge, 4});
        CharacterMover* m = s.Character();
        s.Walk(*m, {1, 0, 0}, 5, 30, 1);
        Vec3 p = m->GetTransform().Position();
        if (c.climbs) {
            EXPECT_GT(p.x, 2.5f);
            EXPECT_NEAR(p.y, c.ledge, m->SkinWidth() + 0.01f);
        } else {
            EXPECT_LE(p.x, 2 - 0.5f);
            EXPECT_NEAR(p.y, 0, m->SkinWidth() + 0.01f);
        }
        EXPECT_TRUE(m->IsGrounded());
    }
}

TEST_F(CharacterMoverTest, ReportsGroundAndCeiling) {
    BoxAt("ground", {0, -0.5f, 0}, {40, 1, 40});
    BoxAt("ceiling", {0, 3, 0}, {40, 1, 40});
    CharacterMover* m = Character();
    EXPECT_EQ(m->Move({0.1f, 0, 0}), CollisionFlags::Below);
    EXPECT_TRUE(HasFlag(m->Move({0, 1, 0}), CollisionFlags::Above));
    EXPECT_LT(m->GetTransform().Position().y, 0.5f + 1e-3f);
    EXPECT_TRUE(HasFlag(m->Move({0, -2, 0}), CollisionFlags::Below));
    EXPECT_GE(m->GetTransform().Position().y, 0);
}

TEST_F(CharacterMoverTest, WalksThroughTriggersAndDynamicBodies) {
    BoxAt("volume", {2, 1, 0}, {1, 3, 4}, true);
    SceneObject* crate = Make("crate", {4, 1, 0});
    Body(crate, 1, false, false);
    Box(crate, {1, 2, 4});
    CharacterMover* m = Character();
    m->Move({6, 0, 0});
    EXPECT_NEAR(m->GetTransform().Position().x, 6, 1e-4f);
}

TEST_F(CharacterMoverTest, SlidesAlongAKinematicBodyMovedIntoItsWay) {
    CharacterMover* m = Character();
    SceneObject* door = Make("door", {10, 1.5f, 0});
    Body(door, 1, true);
    Box(door, {0.5f, 3, 20});
    door->GetTransform().SetPosition({2.25f, 1.5f, 0});
    Walk(*m, {1, 0, 0}, 5, 30, 1);
    EXPECT_LE(m->GetTransform().Position().x, 2 - 0.5f);
}

}  // namespace
}  // namespace mf::test
