// The character of the main scene as the generator writes it: its bones reach the saw's grip on foot,
// and the steering wheel and the pedals once the booster mounts it on the vehicle.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/anim/Animator.h"
#include "engine/audio/AudioClipLoader.h"
#include "engine/data/AssetStore.h"
#include "engine/physics/PhysicsSettings.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/prefs/PrefsSystem.h"
#include "engine/render/PngLoader.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "game/GameTypes.h"
#include "game/core/GameSession.h"
#include "game/player/CharacterControll.h"
#include "game/ui/UIBoosterHandler.h"
#include "tests/support/FixedStep.h"
#include "tests/support/TempFolder.h"

namespace mf::test {
namespace {

namespace fs = std::filesystem;

// Loads the real main scene into a fresh Scene, runs it for a number of frames and measures how
// far the player's bones end up from the goals they should hold. SetUp gives the scene its
// preferences, game session and physics before LoadScene runs, and looks up the player and its
// animator afterwards.
class IKSetupSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterGameTypes();
        const fs::path assets = fs::path(MOWFIELD_SOURCE_ASSETS);
        // One save folder per test: ctest runs the tests side by side, and other builds run them too.
        save = folder.Path();
        scene.Systems().Add<PrefsSystem>(std::make_unique<Prefs>(save / "progress.db"));
        // The mounted test relies on this: the booster is free only for a new player.
        scene.Systems().Add<GameSession>().startNewGame = true;
        PhysicsWorld::Install(scene, LoadPhysicsSettings(assets / "physics.json"));
        AssetStore store(assets);
        RegisterImageLoaders(store);
        RegisterAudioLoaders(store);
        store.LoadScene(scene, assets / "scenes/main.json");
        player = scene.Find("Player");
        // A fatal failure here ends SetUp and keeps the test body from running, so the tests use
        // player and animator without checking them again.
        ASSERT_NE(player, nullptr);
        animator = player->FindComponent<Animator>();
        ASSERT_NE(animator, nullptr);
    }
    void TearDown() override { fs::remove_all(save); }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) scene.Frame().Run(FRAME_DT);
    }
    // Distance between a bone and the goal object at the given scene path. A missing goal fails by
    // name, and the huge result then fails the caller's upper limit too instead of dereferencing
    // null. The bone is not checked, so the animator must have it.
    float Reach(BodyBone bone, const char* goal) const {
        SceneObject* target = scene.Find(goal);
        EXPECT_NE(target, nullptr) << goal;
        return target ? Distance(animator->GetBone(bone)->GetTransform().Position(), target->GetTransform().Position())
                      : 1e9f;
    }

    test::TempFolder folder{"ik-scene"};
    Scene scene;
    fs::path save;
    SceneObject* player = nullptr;
    Animator* animator = nullptr;
};

TEST_F(IKSetupSceneTest, OnFootTheHandsHoldTheSawGrip) {
    Frames(30);
    for (BodyBone bone : {BodyBone::Hips, BodyBone::Spine, BodyBone::Head, BodyBone::RightHand, BodyBone::LeftHand,
                          BodyBone::RightFoot, BodyBone::LeftFoot})
        EXPECT_NE(animator->GetBone(bone), nullptr) << BodyBoneName(bone);
    EXPECT_LT(Reach(BodyBone::RightHand, "Player/Cutter/HandGoal.R"), 0.02f);
    EXPECT_LT(Reach(BodyBone::LeftHand, "Player/Cutter/HandGoal.L"), 0.02f);
    EXPECT_LT(animator->GetBone(BodyBone::RightFoot)->GetTransform().Position().y, 0.2f) << "standing on the ground";
}

TEST_F(IKSetupSceneTest, MountedTheRiderSitsWithHandsOnTheWheelAndFeetOnThePedals) {
    Frames(5);
    // Taken before the booster is used, because the check below is on the rise of the hips, not on
    // their absolute height.
    const float standingHips = animator->GetBone(BodyBone::Hips)->GetTransform().Position().y;
    // A new player's first booster: the panel hands it out free.
    scene.FindFirstActive<UIBoosterHandler>()->OnBoosterActivate();
    Frames(60);
    // Fatal, since the checks below mean nothing unless the booster has mounted the player.
    ASSERT_TRUE(player->FindComponent<CharacterControll>()->IsMount);
    EXPECT_TRUE(scene.Find("Player/Vehicle")->ActiveInHierarchy());
    // The cutter is expected to be inactive here, so this lookup has to find inactive objects as
    // well.
    EXPECT_FALSE(scene.Find("Player/Cutter")->ActiveInHierarchy());
    EXPECT_GT(animator->GetBone(BodyBone::Hips)->GetTransform().Position().y - standingHips, 0.5f);
    // A path prefix: adding "R" gives the goal ending in WheelGrip.R. The temporary string lives
    // until the whole statement ends, so its c_str() stays valid during Reach.
    const char* wheel = "Player/Vehicle/SteeringColumn/SteeringWheel/WheelGrip.";
    EXPECT_LT(Reach(BodyBone::RightHand, (std::string(wheel) + "R").c_str()), 0.02f);
    EXPECT_LT(Reach(BodyBone::LeftHand, (std::string(wheel) + "L").c_str()), 0.02f);
    EXPECT_LT(Reach(BodyBone::RightFoot, "Player/Vehicle/Pedal.R"), 0.02f);
    EXPECT_LT(Reach(BodyBone::LeftFoot, "Player/Vehicle/Pedal.L"), 0.02f);
}

}  // namespace
}  // namespace mf::test
