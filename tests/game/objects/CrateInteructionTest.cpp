// Crates: the crush (once, entities on even headings, the explosion detached and switched on, the
// channels in order, the crate gone) and the burst of the explosion's pieces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Random.h"
#include "engine/physics/PhysicsBody.h"
#include "game/objects/CrateInteruction.h"
#include "tests/game/objects/ObjectsFixture.h"

namespace mf {
namespace {

using namespace objects_test;

// A crate at (3, 0, 4) with a trigger on its root and an inactive explosion of two pieces: one at
// the explosion's centre, one 1 unit out along +x.
struct Crate {
    Scene scene;
    SceneObject* root = nullptr;
    SceneObject* explosion = nullptr;
    std::shared_ptr<VoidEvent> sawShrink = std::make_shared<VoidEvent>();
    std::shared_ptr<VoidEvent> crush = std::make_shared<VoidEvent>();
    std::vector<std::string> raised;
    Recorder shrinkRecorder{raised, "sawShrink"};
    Recorder crushRecorder{raised, "crush"};
    std::shared_ptr<ObjectTemplate> coin = std::make_shared<ObjectTemplate>();

    explicit Crate(int entityCount = 8) {
        Random::Shared().Seed(7);
        SetUpLayers(scene);
        coin->Prototype = std::make_shared<SceneObject>(nullptr, "Coin");
        sawShrink->RegisterListener(&shrinkRecorder);
        crush->RegisterListener(&crushRecorder);

        root = scene.CreateObject("Crate");
        root->SetLayer(OBSTACLE_LAYER);
        root->GetTransform().SetPosition({3, 0, 4});
        auto* trigger = root->AddComponent<BoxCollider>();
        trigger->SetIsTrigger(true);
        trigger->SetCenter({0, 0.5f, 0});
        auto* crate = root->AddComponent<CrateInteruction>();
        FieldOf<std::shared_ptr<VoidEvent>>(*crate, "_sawShrink") = sawShrink;
        FieldOf<std::shared_ptr<VoidEvent>>(*crate, "_crush") = crush;
        FieldOf<std::shared_ptr<ObjectTemplate>>(*crate, "_entityPrefab") = coin;
        FieldOf<int>(*crate, "_entityCount") = entityCount;

        explosion = scene.CreateObject("Explosion", root);
        explosion->GetTransform().SetLocalPosition({0, 0.5f, 0});
        explosion->AddComponent<CrateExplosion>();
        for (float x : {0.0f, 1.0f}) {
            SceneObject* piece = scene.CreateObject("Piece", explosion);
            piece->SetLayer(DEBRIS_LAYER);
            piece->GetTransform().SetLocalPosition({x, 0, 0});
            piece->AddComponent<BoxCollider>()->SetSize({0.3f, 0.3f, 0.3f});
            piece->AddComponent<PhysicsBody>()->SetUseGravity(false);
        }
        explosion->SetActive(false);
        FieldOf<Ref<SceneObject>>(*crate, "_crateExplosion") = explosion;
        scene.Frame().Run(DT);
    }
    PhysicsBody& Piece(int i) { return *explosion->Child(i)->FindComponent<PhysicsBody>(); }
};

TEST(CrateInteruction, EntitiesLeaveOnEvenWholeDegreeHeadingsFromARandomStart) {
    struct Case {
        int count;
        float step;
    };
    for (const Case c : {Case{8, 45}, Case{7, 51}, Case{1, 360}, Case{0, 0}}) {
        Crate crate(c.count);
        AddCutter(crate.scene, {3, 0.5f, 4});
        crate.scene.Frame().Run(DT);
        std::vector<SceneObject*> coins = RootsNamed(crate.scene, "Coin");
        ASSERT_EQ(static_cast<int>(coins.size()), c.count) << c.count;
        if (c.count == 0) continue;
        const float first = Heading(*coins[0]);
        for (int i = 0; i < c.count; ++i) {
            EXPECT_EQ(coins[i]->Parent(), nullptr);
            EXPECT_NEAR(Distance(coins[i]->GetTransform().Position(), {3, 0, 4}), 0, 1e-5f);
            const float expected = std::fmod(first + c.step * static_cast<float>(i), 360.0f);
            EXPECT_NEAR(std::remainder(Heading(*coins[i]) - expected, 360.0f), 0, 0.01f) << c.count << " #" << i;
            // upright: only a turn about the vertical
            EXPECT_NEAR(coins[i]->GetTransform().Up().y, 1, 1e-5f);
        }
        EXPECT_GE(first, 0);
        EXPECT_LE(first, 359.01f);
    }
}

TEST(CrateInteruction, ACrushSwapsTheCrateForItsExplosionAndRaisesShrinkThenCrush) {
    Crate crate;
    AddCutter(crate.scene, {3, 0.5f, 4});
    crate.scene.Frame().Run(DT);
    EXPECT_EQ(crate.raised, (std::vector<std::string>{"sawShrink", "crush"}));
    // the explosion was detached before the crate went, keeping its world placement
    EXPECT_EQ(crate.explosion->Parent(), nullptr);
    EXPECT_TRUE(crate.explosion->ActiveInHierarchy());
    EXPECT_NEAR(Distance(crate.explosion->GetTransform().Position(), {3, 0.5f, 4}), 0, 1e-5f);
    EXPECT_TRUE(RootsNamed(crate.scene, "Crate").empty());
}

TEST(CrateInteruction, TwoCollidersCrushACrateOnce) {
    for (bool sameStep : {false, true}) {
        Crate crate;
        AddCutter(crate.scene, {3, 0.5f, 4}, "First");
        if (sameStep) AddCutter(crate.scene, {3.2f, 0.5f, 4}, "Second");
        crate.scene.Frame().Run(DT);
        if (!sameStep) {
            AddCutter(crate.scene, {3.2f, 0.5f, 4}, "Second");
            crate.scene.Frame().Run(DT);
        }
        RunFor(crate.scene, 0.1f);
        EXPECT_EQ(crate.raised.size(), 2u) << sameStep;
        EXPECT_EQ(RootsNamed(crate.scene, "Coin").size(), 8u) << sameStep;
    }
}

TEST(CrateExplosion, PiecesBurstUpAndOutwardsWithPositiveSpinAndTheExplosionGoesAfterTwoSeconds) {
    Crate crate;
    AddCutter(crate.scene, {3, 0.5f, 4});
    crate.scene.Frame().Run(DT);  // the crush switches the explosion on
    crate.scene.Frame().Run(DT);  // its start-up throws the pieces
    const Vec3 centre = crate.Piece(0).Velocity();
    // the piece at the centre goes straight up with the force times a draw in 0.9..1.2
    EXPECT_NEAR(centre.x, 0, 1e-4f);
    EXPECT_NEAR(centre.z, 0, 1e-4f);
    EXPECT_GE(centre.y, 30 * 0.9f - 1e-3f);
    EXPECT_LE(centre.y, 30 * 1.2f + 1e-3f);
    // the piece 1 unit out is pushed outwards by half its upward push
    const Vec3 side = crate.Piece(1).Velocity();
    EXPECT_NEAR(side.x / side.y, 0.5f, 1e-3f);
    for (int i = 0; i < 2; ++i) {
        const Vec3 w = crate.Piece(i).AngularVelocity();
        EXPECT_GT(w.x, 0);
        EXPECT_GT(w.y, 0);
        EXPECT_GT(w.z, 0);
    }
    Ref<SceneObject> explosion = crate.explosion;
    RunFor(crate.scene, 1.9f);
    EXPECT_TRUE(explosion);
    RunFor(crate.scene, 0.2f);
    EXPECT_FALSE(explosion);
}

}  // namespace
}  // namespace mf
