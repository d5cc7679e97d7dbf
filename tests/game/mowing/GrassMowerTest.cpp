// The mower: which blades a cutter cuts (its box picks, its true shape decides), what a cut marks
// for scraps removal, and that a frame's pass allocates nothing.
#include "game/mowing/GrassMower.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "MowingFixture.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/SphereCollider.h"
#include "game/level/LevelManager.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/FixedStep.h"

namespace mf {
namespace {

using test::Blade;

using test::STEP_DT;

// A current field at `origin` and the physics world, with cutters added by each test.
class MowingWorld {
public:
    explicit MowingWorld(Vec3 origin = {}) : field(test::MakeField(scene, origin)) {
        scene.Systems().Get<PhysicsWorld>();
        LevelManager::Instance()->AddField(field.generator);
    }

    // A cutter object on the cutting layer with the given collider and a mower.
    template <class C>
    C* AddCutter(Vec3 position, Quat rotation = Quat::Identity(), const char* name = "Cutter") {
        SceneObject* o = scene.CreateObject(name);
        o->SetLayer(GrassMower::CUTTING_LAYER);
        o->GetTransform().SetPositionAndRotation(position, rotation);
        C* collider = o->AddComponent<C>();
        o->AddComponent<GrassMower>();
        return collider;
    }
    BoxCollider* AddBoxCutter(Vec3 position, Vec3 size, Quat rotation = Quat::Identity()) {
        BoxCollider* box = AddCutter<BoxCollider>(position, rotation);
        box->SetSize(size);
        return box;
    }
    SphereCollider* AddSphereCutter(Vec3 position, float radius) {
        SphereCollider* ball = AddCutter<SphereCollider>(position);
        ball->SetRadius(radius);
        return ball;
    }

    void Frame() { scene.Frame().Run(STEP_DT); }
    // Blades cut against blades expected cut by `inside` (given the blade's world position).
    int Mismatches(const std::function<bool(Vec3)>& inside) const {
        int bad = 0;
        for (int i = 0; i < FieldParams::BLADE_COUNT; ++i)
            bad += field.Stands(i) == inside(field.Params().GetPosition(i)) ? 1 : 0;
        return bad;
    }
    int Cut() const {
        int n = 0;
        for (const Rgba& b : field.Params().grassColors) n += b.a > 0 ? 0 : 1;
        return n;
    }

    Scene scene;
    test::TestField field;
};

TEST(GrassMower, ABoxCutterCutsTheBladesUnderIt) {
    struct Case {
        const char* name;
        Vec3 origin;
        Vec3 position;
        Vec3 size;
        int cut;
    };
    const Case cases[] = {
        {"3 x 3 blades", {}, {5, 0, 5}, {1, 1, 1}, 9},
        {"field moved along the chain", {40, 0, 20}, {45, 0, 25}, {1, 1, 1}, 9},
        {"3 x 3 units", {}, {20.1f, 0.5f, 20.1f}, {3, 1, 3}, 100},
        {"over the near corner", {}, {0, 0, 0}, {1, 1, 1}, 4},
        {"wholly before the field", {}, {-10, 0, 5}, {2, 2, 2}, 0},
        {"wholly beyond the far edge", {}, {45, 0, 20}, {2, 2, 2}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MowingWorld w(c.origin);
        BoxCollider* box = w.AddBoxCutter(c.position, c.size);
        w.Frame();

        const Box3 b = box->Bounds();
        EXPECT_EQ(w.Cut(), c.cut);
        EXPECT_EQ(w.Mismatches(
                      [&](Vec3 p) { return p.x > b.Min().x && p.x < b.Max().x && p.z > b.Min().z && p.z < b.Max().z; }),
                  0);
    }
}

TEST(GrassMower, CutsOnlyInsideTheCuttersTrueShape) {
    struct Case {
        const char* name;
        std::function<Collider*(MowingWorld&)> add;
        std::function<bool(Vec3)> inside;  // the footprint, in world x and z
    };
    const Vec3 centre{10.1f, 0.2f, 10.05f};
    const Case cases[] = {
        {"disc-shaped cutter", [&](MowingWorld& w) { return w.AddSphereCutter(centre, 1.5f); },
         [&](Vec3 p) { return std::hypot(p.x - centre.x, p.z - centre.z) < 1.5f; }},
        {"cutter turned 45 degrees",
         [&](MowingWorld& w) {
             return w.AddBoxCutter(centre, {2, 1, 2}, Quat::Euler(0, 45, 0));
         },
         [&](Vec3 p) { return std::abs(p.x - centre.x) + std::abs(p.z - centre.z) < std::sqrt(2.0f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MowingWorld w;
        const Box3 b = c.add(w)->Bounds();
        w.Frame();

        EXPECT_EQ(w.Mismatches(c.inside), 0);
        // The corners of the box hold candidates that stay standing.
        int standingInBox = 0;
        for (int i : w.field.Params().GetIndicesBetwen(b.Min(), b.Max())) standingInBox += w.field.Stands(i) ? 1 : 0;
        EXPECT_GT(standingInBox, 0);
        EXPECT_GT(w.Cut(), 0);
    }
}

TEST(GrassMower, ReachesFiveUnitsAboveAndBelowTheBlades) {
    struct Case {
        float height;  // of the ball's centre above the ground
        bool cuts;
    };
    // A ball of radius 0.4: its lowest point at 4.9 is in reach, at 5.1 it is not.
    const Case cases[] = {{5.3f, true}, {5.5f, false}, {12, false}, {-5.5f, false}, {0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "ball at height " << c.height);
        MowingWorld w;
        w.AddSphereCutter({8.05f, c.height, 8.05f}, 0.4f);
        w.Frame();
        EXPECT_EQ(w.Cut() > 0, c.cuts);
    }
}

TEST(GrassMower, ABladeOnTheBoxsMinimumIsACandidateOneOnItsMaximumIsNot) {
    MowingWorld w;
    // A floor on the cutting layer under the whole field: every candidate's ray meets something,
    // so the cut blades are exactly the candidates.
    SceneObject* floor = w.scene.CreateObject("CuttingFloor");
    floor->SetLayer(GrassMower::CUTTING_LAYER);
    floor->GetTransform().SetPosition({20, 0, 20});
    floor->AddComponent<BoxCollider>()->SetSize({60, 0.5f, 60});
    // Bounds x and z from 0.625 (column / row 2) to 1.25 (column / row 4).
    w.AddBoxCutter({0.9375f, 0, 0.9375f}, {0.625f, 1, 0.625f});
    w.Frame();

    EXPECT_EQ(w.Cut(), 4);
    for (int i : {Blade(2, 2), Blade(3, 2), Blade(2, 3), Blade(3, 3)}) EXPECT_FALSE(w.field.Stands(i));
    for (int i : {Blade(4, 2), Blade(2, 4), Blade(4, 4), Blade(1, 2)}) EXPECT_TRUE(w.field.Stands(i));
}

TEST(GrassMower, EveryCutMarksTheStandingNeighboursAsPossibleScraps) {
    MowingWorld w;
    w.AddBoxCutter({5, 0, 5}, {1, 1, 1});  // columns and rows 15..17
    w.Frame();

    std::vector<int> marked = w.field.Params().potentialScrapsList;
    std::vector<int> ring;
    for (int k = 15; k <= 17; ++k) ring.insert(ring.end(), {Blade(14, k), Blade(18, k), Blade(k, 14), Blade(k, 18)});
    std::sort(marked.begin(), marked.end());
    std::sort(ring.begin(), ring.end());
    EXPECT_EQ(marked, ring);
}

TEST(GrassMower, ABladeAlreadyCutIsLeftAlone) {
    for (bool alreadyCut : {false, true}) {
        SCOPED_TRACE(alreadyCut ? "already cut" : "standing");
        MowingWorld w;
        const int blade = Blade(16, 16);  // at (5, 0, 5)
        if (alreadyCut) w.field.Blade(blade).a = 0;
        w.AddBoxCutter({5, 0, 5}, {0.3f, 1, 0.3f});
        w.Frame();

        EXPECT_FALSE(w.field.Stands(blade));
        EXPECT_EQ(w.Cut(), 1);
        // Only a blade the mower cuts marks its neighbours.
        const std::vector<int> expected =
            alreadyCut ? std::vector<int>{} : std::vector<int>{blade - 1, blade + 1, blade - 128, blade + 128};
        EXPECT_EQ(w.field.Params().potentialScrapsList, expected);
    }
}

TEST(GrassMower, OnlyAnActiveCutterMowsAndAlwaysTheCurrentField) {
    MowingWorld w;
    test::TestField next = test::MakeField(w.scene, {40, 0, 0}, {0.3f, 0.7f, 0.3f, 1}, "Next");
    LevelManager::Instance()->AddField(next.generator);
    BoxCollider* box = w.AddBoxCutter({5, 0, 5}, {1, 1, 1});
    box->GetObject().SetActive(false);
    w.Frame();
    EXPECT_EQ(w.Cut(), 0);

    box->GetObject().SetActive(true);
    w.Frame();
    EXPECT_EQ(w.Cut(), 9);

    LevelManager::Instance()->CurrentFieldIndex = 1;
    box->GetTransform().SetPosition({45, 0, 5});
    w.Frame();
    int cutOnNext = 0;
    for (const Rgba& b : next.Params().grassColors) cutOnNext += b.a > 0 ? 0 : 1;
    EXPECT_EQ(cutOnNext, 9);
    EXPECT_EQ(w.Cut(), 9);
}

TEST(GrassMower, APassAllocatesNothing) {
    MowingWorld w;
    BoxCollider* box = w.AddBoxCutter({3, 0.5f, 10}, {3, 1, 3});
    GrassMower* mower = box->GetObject().FindComponent<GrassMower>();
    // The field's list of possible scraps keeps its storage; in play it reaches its largest size early.
    w.field.Params().potentialScrapsList.reserve(4096);
    auto sweep = [&](float z) {
        for (int step = 0; step < 20; ++step) {
            box->GetTransform().SetPosition({3.0f + step, 0.5f, z});
            mower->OnUpdate();
        }
    };
    sweep(10);
    const int cutBefore = w.Cut();
    const uint64_t bulletBefore = PhysicsWorld::BulletAllocationCount();
    test::AllocationCounter counter;
    sweep(20);
    EXPECT_EQ(counter.Count(), 0u);
    EXPECT_EQ(PhysicsWorld::BulletAllocationCount(), bulletBefore);
    EXPECT_GT(w.Cut() - cutBefore, 600);
}

}  // namespace
}  // namespace mf
