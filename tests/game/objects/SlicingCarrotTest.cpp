// The slicing carrot: start-up, slicing under a held cutter with its cooldown, the hop away from the
// character, the slices' pull, the assembly and the flight that counts the carrot once.
#include <gtest/gtest.h>

#include "engine/core/Random.h"
#include "engine/physics/CharacterMover.h"
#include "engine/physics/PhysicsBody.h"
#include "game/level/LevelManager.h"
#include "game/mowing/GrassMower.h"
#include "game/objects/SlicingCarrot.h"
#include "game/player/CharacterControll.h"
#include "tests/game/objects/ObjectsFixture.h"

namespace mf {
namespace {

using namespace objects_test;

// A carrot of `slices` slices 0.3 apart starting at height 0.5, with its assembly frame above it, a
// level manager that counts vegetables and a character standing at `characterAt`.
struct Carrot {
    Scene scene;
    SceneObject* root = nullptr;
    SceneObject* frame = nullptr;
    SlicingCarrot* carrot = nullptr;
    LevelManager* level = nullptr;
    SceneObject* character = nullptr;
    std::shared_ptr<VoidEvent> slicing = std::make_shared<VoidEvent>();
    std::shared_ptr<VoidEvent> assembly = std::make_shared<VoidEvent>();
    std::shared_ptr<IntEvent> vegetables = std::make_shared<IntEvent>();
    std::vector<std::string> raised;
    Recorder slicingRecorder{raised, "slicing"};
    Recorder assemblyRecorder{raised, "assembly"};
    IntRecorder counted;

    explicit Carrot(int slices = 3, Vec3 at = {10, 0, 10}, Vec3 characterAt = {10, 0, 10}) {
        Random::Shared().Seed(5);
        SetUpLayers(scene);
        slicing->RegisterListener(&slicingRecorder);
        assembly->RegisterListener(&assemblyRecorder);
        vegetables->RegisterListener(&counted);

        SceneObject* levelObject = scene.CreateObject("Level");
        level = levelObject->AddComponent<LevelManager>();
        FieldOf<std::shared_ptr<IntEvent>>(*level, "_vegetableCollect") = vegetables;
        character = scene.CreateObject("Character");
        character->GetTransform().SetPosition(characterAt);

        root = scene.CreateObject("Carrot");
        root->SetLayer(OBSTACLE_LAYER);
        root->GetTransform().SetPosition(at);
        auto* trigger = root->AddComponent<BoxCollider>();
        trigger->SetIsTrigger(true);
        trigger->SetSize({1, 2, 1});
        carrot = root->AddComponent<SlicingCarrot>();
        FieldOf<std::shared_ptr<VoidEvent>>(*carrot, "_slicing") = slicing;
        FieldOf<std::shared_ptr<VoidEvent>>(*carrot, "_assembly") = assembly;
        for (int i = 0; i < slices; ++i) {
            SceneObject* s = scene.CreateObject("Slice", root);
            s->SetLayer(DEBRIS_LAYER);
            s->GetTransform().SetLocalPosition({0, 0.5f + 0.3f * static_cast<float>(i), 0});
            s->AddComponent<BoxCollider>()->SetSize({0.3f, 0.2f, 0.3f});
            s->AddComponent<PhysicsBody>()->SetIsKinematic(true);
        }
        frame = scene.CreateObject("SlicesTarget", root);
        frame->GetTransform().SetLocalPosition({0, 2, 0});
        for (int i = 0; i < slices; ++i)
            scene.CreateObject("Place", frame)->GetTransform().SetLocalPosition({0, 0, 0.25f * static_cast<float>(i)});
        FieldOf<Ref<SceneObject>>(*carrot, "_slicesTarget") = frame;
        scene.Frame().Run(DT);
        // The character's component stays off: only its position matters here.
        character->AddComponent<CharacterMover>();
        auto* controll = character->AddComponent<CharacterControll>();
        controll->SetEnabled(false);
        level->Character = controll;
    }
    // A cutter of the character's kind (it carries a GrassMower) inside the carrot's trigger.
    SceneObject* AddMowerCutter() {
        SceneObject* cutter = AddCutter(scene, root->GetTransform().Position() + Vec3{0, 0.5f, 0});
        cutter->FindComponent<BoxCollider>()->SetSize({3, 0.5f, 3});
        cutter->AddComponent<GrassMower>();
        return cutter;
    }
    int Slices() const { return static_cast<int>(std::count(raised.begin(), raised.end(), "slicing")); }
    // Runs frames until the carrot has made `N` slices (or 5 s pass).
    void RunUntilSliced(int n) {
        for (int i = 0; i < 250 && Slices() < n; ++i) scene.Frame().Run(DT);
    }
};

TEST(SlicingCarrot, StartUpMakesTheHolderAndPutsTheFirstSliceAtGroundLevel) {
    Carrot c;
    ASSERT_NE(c.carrot->Holder(), nullptr);
    EXPECT_EQ(c.carrot->Holder()->Name(), "TMP");
    EXPECT_EQ(c.carrot->Holder()->Parent(), c.root);
    ASSERT_EQ(c.carrot->SliceCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(c.carrot->SliceBody(i)->Position().y, 0.3f * static_cast<float>(i), 1e-5f) << i;
}

TEST(SlicingCarrot, AHeldCutterSlicesOncePerCooldownAndOtherCollidersNever) {
    Carrot c(5);
    SceneObject* body = AddCutter(c.scene, {10, 0.5f, 10}, "Body");  // no GrassMower: never slices
    RunFor(c.scene, 1.0f);
    EXPECT_EQ(c.Slices(), 0);
    body->Destroy();
    c.AddMowerCutter();
    c.RunUntilSliced(1);
    ASSERT_EQ(c.Slices(), 1);
    RunFor(c.scene, 0.48f);
    EXPECT_EQ(c.Slices(), 1);
    RunFor(c.scene, 0.06f);
    EXPECT_EQ(c.Slices(), 2);
    // The character stands on the carrot: no hop, but each slice was still cut.
    EXPECT_NEAR(Distance(c.root->GetTransform().Position(), {10, 0, 10}), 0, 1e-5f);
    EXPECT_EQ(c.carrot->CurrentSliceIndex(), 2);
}

TEST(SlicingCarrot, EachSliceLeavesTheNextAtGroundLevelAndTheCutOneFloatsUp) {
    Carrot c(3);
    c.AddMowerCutter();
    c.RunUntilSliced(1);
    PhysicsBody* cut = c.carrot->SliceBody(0);
    EXPECT_FALSE(cut->IsKinematic());
    EXPECT_FALSE(cut->UseGravity());
    EXPECT_EQ(cut->GetObject().Parent(), c.carrot->Holder());
    EXPECT_NEAR(c.carrot->SliceBody(1)->Position().y, 0, 1e-5f);
    EXPECT_NEAR(c.carrot->SliceBody(2)->Position().y, 0.3f, 1e-5f);
    const float y0 = cut->Position().y;
    RunFor(c.scene, 0.2f);
    EXPECT_GT(cut->Position().y, y0);  // rising without gravity
    c.RunUntilSliced(2);
    EXPECT_NEAR(c.carrot->SliceBody(2)->Position().y, 0, 1e-5f);
}

TEST(SlicingCarrot, TheHopMovesOnlyTheUncutSlicesAndKeepsZWithinTheBand) {
    // The character stands back along (0.6, 0, 0.8) from a carrot at z = 21.
    Carrot c(3, {10, 0, 21}, Vec3{10, 0, 21} - Vec3{0.6f, 0, 0.8f} * 3);
    c.AddMowerCutter();
    c.RunUntilSliced(1);
    const Vec3 p = c.root->GetTransform().Position();
    EXPECT_NEAR(p.x, 10 + 1.75f * 0.6f, 1e-4f);
    EXPECT_FLOAT_EQ(p.z, 22);
    // the cut slice stayed where it was in the world (apart from its lift and its own flight)
    const Vec3 cut = c.carrot->SliceBody(0)->Position();
    EXPECT_NEAR(cut.x, 10, 0.05f);
    EXPECT_NEAR(cut.z, 21, 0.05f);
    const Vec3 next = c.carrot->SliceBody(1)->Position();
    EXPECT_NEAR(next.x, p.x, 1e-4f);
    EXPECT_NEAR(next.z, 22, 1e-4f);
}

TEST(FlyingCarrotSlice, ADynamicSliceIsPulledTowardsItsTargetAKinematicOneIsNot) {
    Scene scene;
    scene.GetTime().FixedFrameTime = DT;
    scene.Systems().Get<PhysicsWorld>();
    SceneObject* target = scene.CreateObject("Target");
    target->GetTransform().SetPosition({0, 1, 0});
    SceneObject* slice = scene.CreateObject("Slice");
    slice->AddComponent<BoxCollider>();
    auto* body = slice->AddComponent<PhysicsBody>();
    body->SetUseGravity(false);
    body->SetAngularDrag(0);
    auto* pull = slice->AddComponent<FlyingCarrotSlice>();
    FieldOf<Ref<SceneObject>>(*pull, "_target") = target;
    FieldOf<float>(*pull, "_directionForce") = 2;
    FieldOf<Curve>(*pull, "_distanceToForce") = Curve::Constant(1.5f);
    scene.Frame().Run(DT);
    // force = (0, 1, 0) x 2 x 1.5 on a mass of 1 over each step
    EXPECT_NEAR(body->Velocity().y, 3 * DT, 1e-4f);
    EXPECT_NEAR(body->Velocity().x, 0, 1e-6f);
    body->SetIsKinematic(true);
    scene.Frame().Run(DT);
    EXPECT_EQ(body->Velocity(), Vec3::Zero());
}

TEST(SlicingCarrot, TheLastSliceGathersTheCarrotAndCountsItOnceAfterItsFlight) {
    for (int slices : {1, 3}) {
        Carrot c(slices);
        c.AddMowerCutter();
        c.RunUntilSliced(slices);
        ASSERT_EQ(c.Slices(), slices);
        EXPECT_FALSE(c.root->FindComponent<BoxCollider>()->Enabled());
        const double lastSlice = c.scene.GetTime().GameTime;
        Ref<SceneObject> root = c.root;
        double countedAt = -1;
        bool onLayer14 = false;
        for (int i = 0; i < 200 && root; ++i) {
            c.scene.Frame().Run(DT);
            if (!c.counted.values.empty() && countedAt < 0) countedAt = c.scene.GetTime().GameTime;
            if (root && c.carrot->SliceBody(0) == nullptr)
                onLayer14 = c.frame->Child(0)->ChildCount() > 0 && c.frame->Child(0)->Child(0)->Layer() == 14;
        }
        EXPECT_FALSE(root);
        ASSERT_EQ(c.counted.values, std::vector<int>{1}) << slices;
        EXPECT_EQ(c.level->VegetableCount(), 1);
        // 1.25 s of waits and moves plus 15 frames of calming; each of the three waits and the flight
        // may end a frame late
        EXPECT_GE(countedAt - lastSlice, 1.25 + 15 * DT - DT / 2) << slices;
        EXPECT_LE(countedAt - lastSlice, 1.25 + 15 * DT + 4 * DT + DT / 2) << slices;
        EXPECT_TRUE(onLayer14);
        EXPECT_EQ(std::count(c.raised.begin(), c.raised.end(), "assembly"), 1);
    }
}

TEST(SlicingCarrot, ACarrotClearedByTheFieldResetIsNeverCounted) {
    // Cleared in the frame of its last slice, during the gathering, and one frame before it counts.
    for (float after : {0.0f, 0.5f, 1.25f + 15 * DT - 2 * DT}) {
        Carrot c(2);
        c.AddMowerCutter();
        c.RunUntilSliced(2);
        RunFor(c.scene, after);
        ASSERT_TRUE(c.counted.values.empty()) << after;
        c.root->Destroy();
        RunFor(c.scene, 2.0f);
        EXPECT_TRUE(c.counted.values.empty()) << after;
        EXPECT_EQ(c.level->VegetableCount(), 0) << after;
    }
}

}  // namespace
}  // namespace mf
