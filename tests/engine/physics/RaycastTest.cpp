// Ray casts: true shapes, the mower's reach, layer masks, triggers, and placements changed by code.
#include <cmath>

#include "PhysicsTestUtil.h"

namespace mf::test {
namespace {

// Checks what PhysicsWorld::Raycast hits, what it reports and what it passes by. Many tests go
// through MowerRay, a vertical ray that sees the cutting layer; others call Raycast with their own
// origin, mask or trigger rule. Where cases need their own object at the same spot, each builds a
// fresh PhysicsScene. The nearest hit counts, so objects are stacked along the ray to show which
// of them it saw.
constexpr int CUTTING_LAYER = 10;
// The bit of layer 10, 1 << 10, so it has to change together with CUTTING_LAYER.
constexpr uint32_t CUTTING_MASK = 1024;

using RaycastTest = PhysicsTest;

// The mower's test: from 5 below the point straight up, 10 long, cutting layer only.
bool MowerRay(PhysicsWorld& world, float x, float z, RayHit* out = nullptr) {
    RayHit hit;
    bool found = world.Raycast({x, -5, z}, Vec3::Up(), 10, CUTTING_MASK, hit);
    // Copied on a miss as well, so callers look at the return value first.
    if (out) *out = hit;
    return found;
}

// Gives 2 * sides points, a lower and an upper ring about the y axis, whose hull is a flat disc.
// With 32 sides the edge midpoints lie at 0.995 of the radius, so a probe at 0.97 is still inside.
std::vector<Vec3> DiscPoints(float radius, float thickness, int sides) {
    std::vector<Vec3> points;
    for (int i = 0; i < sides; ++i) {
        float a = 2 * PI * i / sides;
        points.push_back({radius * std::cos(a), -thickness / 2, radius * std::sin(a)});
        points.push_back({radius * std::cos(a), thickness / 2, radius * std::sin(a)});
    }
    return points;
}

TEST_F(RaycastTest, FlatCuttersAreHitOnlyInsideTheirShape) {
    struct Probe {
        float x, z;
        bool hit;
    };
    struct Case {
        const char* name;
        std::function<void(SceneObject*)> add;
        std::vector<Probe> probes;
    };
    // Several misses lie inside the shape's bounding box, so a test against the box alone would
    // fail. (0.95, 0.95) is 1.34 from the disc's centre. The capsule's end caps are centred at x =
    // 1 and -1, so (1.4, 0.4) is 0.57 from a cap's centre and outside its 0.5. The ball shrinks to
    // radius 0.5, which leaves (0.45, 0.45) out at 0.64.
    const Case cases[] = {
        {"saw disc (hull), radius 1",
         [](SceneObject* o) { o->AddComponent<MeshCollider>()->SetPoints(DiscPoints(1, 0.1f, 32)); },
         {{0, 0, true},
          {0.65f, 0.65f, true},
          {-0.97f, 0, true},
          {0.95f, 0.95f, false},
          {-0.9f, 0.9f, false},
          {1.2f, 0, false}}},
        {"flat capsule along x, radius 0.5, length 3",
         [](SceneObject* o) {
             auto* c = o->AddComponent<CapsuleCollider>();
             c->SetDirection(0);
             c->SetRadius(0.5f);
             c->SetHeight(3);
         },
         {{0, 0.45f, true}, {1.2f, 0.2f, true}, {-1.4f, 0, true}, {1.4f, 0.4f, false}, {-1.45f, -0.45f, false}}},
        {"ball of radius 1 turned and scaled by half",
         [](SceneObject* o) {
             o->GetTransform().SetLocalScale({0.5f, 0.5f, 0.5f});
             o->GetTransform().SetRotation(Quat::Euler(30, 40, 0));
             o->AddComponent<SphereCollider>()->SetRadius(1);
         },
         {{0.3f, 0.3f, true}, {0.45f, 0.45f, false}, {0.6f, 0, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsScene s;
        c.add(s.Make("cutter", {}, CUTTING_LAYER));
        for (const Probe& p : c.probes) EXPECT_EQ(MowerRay(s.world, p.x, p.z), p.hit) << p.x << ", " << p.z;
    }
}

TEST_F(RaycastTest, TheMowersRayReachesFiveUnitsEachWay) {
    struct Case {
        float height;
        bool hit;
    };
    // The ray runs from y = -5 to 5. A box 0.1 thick at 4.9 begins at 4.85 and is reached; at 5.1
    // it begins at 5.05, just past the end.
    const Case cases[] = {{4.9f, true}, {5.1f, false}, {-4.9f, true}, {-5.1f, false}, {0, true}};
    for (const Case& c : cases) {
        PhysicsScene s;
        s.BoxAt("cutter", {0, c.height, 0}, {1, 0.1f, 1}, false, CUTTING_LAYER);
        EXPECT_EQ(MowerRay(s.world, 0, 0), c.hit) << c.height;
    }
}

TEST_F(RaycastTest, HitReportsPointNormalDistanceAndCollider) {
    BoxCollider* box = BoxAt("box", {0, 1, 0}, {2, 2, 2}, false, CUTTING_LAYER);
    RayHit hit;
    ASSERT_TRUE(MowerRay(world, 0.5f, 0.25f, &hit));
    ExpectNear(hit.Point, {0.5f, 0, 0.25f}, 1e-3f);
    ExpectNear(hit.Normal, {0, -1, 0}, 1e-3f);
    EXPECT_NEAR(hit.Distance, 5, 1e-3f);
    EXPECT_EQ(hit.Collider, box);
    EXPECT_EQ(hit.PhysicsBody, nullptr);

    // Sideways, and a direction that is not unit length.
    ASSERT_TRUE(world.Raycast({-10, 1, 0}, {3, 0, 0}, 20, ALL_LAYERS, hit));
    ExpectNear(hit.Normal, {-1, 0, 0}, 1e-3f);
    // The left face is at x = -1, 9 from the start: the distance is in world units and is not
    // scaled by the direction's length of 3.
    EXPECT_NEAR(hit.Distance, 9, 1e-3f);
    EXPECT_FALSE(world.Raycast({-10, 1, 0}, {1, 0, 0}, 8.9f, ALL_LAYERS, hit));
    EXPECT_FALSE(world.Raycast({-10, 1, 0}, {}, 20, ALL_LAYERS, hit));
}

TEST_F(RaycastTest, LayerMasksPickWhatTheRaySees) {
    BoxCollider* low = BoxAt("low", {0, -1, 0}, {1, 0.2f, 1}, false, 3);
    BoxCollider* high = BoxAt("high", {0, 1, 0}, {1, 0.2f, 1}, false, CUTTING_LAYER);
    struct Case {
        uint32_t mask;
        Collider* expected;
    };
    // The low box is nearer to the ray's start, so it wins when both layers are seen. An empty
    // mask sees nothing.
    const Case cases[] = {
        {CUTTING_MASK, high}, {LayerBit(3), low}, {ALL_LAYERS, low}, {LayerBit(4), nullptr}, {0, nullptr}};
    for (const Case& c : cases) {
        RayHit hit;
        bool found = world.Raycast({0, -5, 0}, Vec3::Up(), 10, c.mask, hit);
        EXPECT_EQ(found, c.expected != nullptr) << c.mask;
        if (found) {
            EXPECT_EQ(hit.Collider, c.expected) << c.mask;
        }
    }
}

TEST_F(RaycastTest, EachColliderOfABodyKeepsItsOwnLayer) {
    SceneObject* body = Make("body", {}, 3);
    PhysicsBody* rb = Body(body, 1, true);
    BoxCollider* base = Box(body, {1, 0.2f, 1});
    SceneObject* blade = Make("blade", {0, 1, 0}, CUTTING_LAYER, body);
    BoxCollider* cutter = Box(blade, {1, 0.2f, 1});
    RayHit hit;
    // The base comes first in the ray's path but its layer is masked out, so the ray goes on to
    // the blade. The hit still names the body found on the parent.
    ASSERT_TRUE(MowerRay(world, 0, 0, &hit));
    EXPECT_EQ(hit.Collider, cutter);
    EXPECT_EQ(hit.PhysicsBody, rb);
    ASSERT_TRUE(world.Raycast({0, -5, 0}, Vec3::Up(), 10, LayerBit(3), hit));
    EXPECT_EQ(hit.Collider, base);
}

TEST_F(RaycastTest, TriggersAreSeenAsTheSettingsSay) {
    BoxCollider* trigger = BoxAt("trigger", {0, 0, 0}, {1, 0.2f, 1}, true, CUTTING_LAYER);
    BoxCollider* solid = BoxAt("solid", {0, 2, 0}, {1, 0.2f, 1}, false, CUTTING_LAYER);
    struct Case {
        bool global;
        TriggerQuery query;
        Collider* expected;
    };
    // The trigger comes first on the ray, so it is the hit whenever triggers are seen. UseGlobal
    // follows the world's flag; the other two override it.
    const Case cases[] = {
        {true, TriggerQuery::UseGlobal, trigger},
        {false, TriggerQuery::UseGlobal, solid},
        {false, TriggerQuery::Collide, trigger},
        {true, TriggerQuery::Ignore, solid},
    };
    for (const Case& c : cases) {
        world.SetQueriesHitTriggers(c.global);
        RayHit hit;
        ASSERT_TRUE(world.Raycast({0, -5, 0}, Vec3::Up(), 10, CUTTING_MASK, hit, c.query));
        EXPECT_EQ(hit.Collider, c.expected) << c.global << " " << static_cast<int>(c.query);
    }
}

TEST_F(RaycastTest, ColliderMovedByCodeIsHitAtItsNewPlace) {
    PhysicsSettings manual;
    manual.AutoSyncTransforms = false;
    PhysicsWorld::Install(scene, manual);
    BoxCollider* box = BoxAt("cutter", {0, 0, 0}, {1, 1, 1}, false, CUTTING_LAYER);
    ASSERT_TRUE(MowerRay(world, 0, 0));

    box->GetTransform().SetPosition({3, 0, 0});
    EXPECT_TRUE(MowerRay(world, 0, 0));  // not pushed yet
    EXPECT_FALSE(MowerRay(world, 3, 0));
    world.SyncTransforms();
    EXPECT_FALSE(MowerRay(world, 0, 0));
    EXPECT_TRUE(MowerRay(world, 3, 0));

    // A parent's move carries it; with automatic syncing the next query sees it at once.
    SceneObject* carrier = Make("carrier", {});
    box->GetObject().SetParent(carrier);
    world.ApplySettings(PhysicsSettings{});
    carrier->GetTransform().SetPosition({0, 0, 4});
    EXPECT_TRUE(MowerRay(world, 3, 4));
    carrier->GetTransform().SetLocalScale({3, 1, 1});
    // Its centre goes from x = 3 to 9 and its half width from 0.5 to 1.5, so it reaches 10.5.
    EXPECT_TRUE(MowerRay(world, 10.4f, 4));  // scaled with its parent, about the parent's origin
}

TEST_F(RaycastTest, SwitchedOffCollidersAreNotHit) {
    BoxCollider* box = BoxAt("cutter", {}, {1, 1, 1}, false, CUTTING_LAYER);
    box->SetEnabled(false);
    EXPECT_FALSE(MowerRay(world, 0, 0));
    box->SetEnabled(true);
    EXPECT_TRUE(MowerRay(world, 0, 0));
    box->GetObject().SetActive(false);
    EXPECT_FALSE(MowerRay(world, 0, 0));
}

TEST_F(RaycastTest, ColliderTheRayStartsInsideIsNotReported) {
    BoxAt("around", {}, {4, 4, 4}, false, CUTTING_LAYER);
    BoxCollider* beyond = BoxAt("beyond", {0, 4, 0}, {1, 1, 1}, false, CUTTING_LAYER);
    RayHit hit;
    // The ray leaves the big box through its top at y = 2 without a hit and goes on to 3.5.
    ASSERT_TRUE(world.Raycast({}, Vec3::Up(), 10, CUTTING_MASK, hit));
    EXPECT_EQ(hit.Collider, beyond);
}

}  // namespace
}  // namespace mf::test
