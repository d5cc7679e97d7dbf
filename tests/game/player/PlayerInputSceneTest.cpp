/*
 * Loads the shipped main scene and checks that what steering, the camera and the pause overlay
 * rely on is present and wired together. The fixture finds the camera rig and the HUD first, and
 * the tests read components from there or look up further objects by name. No frame is run, so the
 * values seen are the ones stored in the scene, before any component could change them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "engine/render/Camera.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIRect.h"
#include "game/core/GameEventListener.h"
#include "game/player/PauseMenu.h"
#include "game/player/PlayerInput.h"
#include "game/player/UIJoyStick.h"
#include "tests/support/game/ShippedScene.h"

namespace mf::test {
namespace {

// The main scene as the generator writes it, loaded but not started.
class PlayerInputSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        LoadShippedScene(scene);
        rig = scene.Find("CameraRig");
        hud = scene.Find("HUD");
        // A fatal failure in SetUp keeps the test body from running, so the tests can use both
        // pointers without checking them again.
        ASSERT_NE(rig, nullptr);
        ASSERT_NE(hud, nullptr);
    }

    Scene scene;
    SceneObject* rig = nullptr;
    SceneObject* hud = nullptr;
};

// Dropping the height leaves only the heading. A view whose y is below -0.5 has a horizontal part
// shorter than 0.87, so without normalising it could not reach the 0.999 asked for below.
Vec3 Flat(Vec3 v) { return Vec3{v.x, 0, v.z}.Normalized(); }

TEST_F(PlayerInputSceneTest, TheRigCarriesTheInputAndTheMainCameraAtTheFootView) {
    ASSERT_NE(rig->FindComponent<PlayerInput>(), nullptr);
    std::vector<Camera*> cameras;
    rig->FindComponentsInChildren<Camera>(cameras);
    ASSERT_FALSE(cameras.empty()) << "the starting view comes from the rig's first camera";
    EXPECT_TRUE(cameras[0]->IsMain);
    EXPECT_FLOAT_EQ(cameras[0]->FieldOfView, PlayerInput::FOOT_FIELD_OF_VIEW);
    EXPECT_EQ(cameras[0]->GetObject().Parent(), rig);
}

TEST_F(PlayerInputSceneTest, ADragUpTheScreenRunsAwayFromTheCameraAndRightRunsToItsRight) {
    const Transform& view = rig->GetTransform();
    EXPECT_LT(view.Forward().y, -0.5f) << "the rig looks down at the field";
    Vec3 up, right;
    // SteerDirection is called without a rig, so its turn cannot adapt to the scene. If the rig's
    // heading is changed in the scene, this test fails until the two agree again.
    ASSERT_TRUE(PlayerInput::SteerDirection({0, 1}, up));
    ASSERT_TRUE(PlayerInput::SteerDirection({1, 0}, right));
    // A dot product of 0.999 between unit vectors allows about 2.5 degrees of difference.
    EXPECT_GT(Dot(up, Flat(view.Forward())), 0.999f);
    EXPECT_GT(Dot(right, Flat(view.Right())), 0.999f);
}

TEST_F(PlayerInputSceneTest, TheRigHearsTheSameBoosterChannelAsTheCharacter) {
    BoolListener* heard = rig->FindComponent<BoolListener>();
    ASSERT_NE(heard, nullptr);
    SceneObject* player = scene.Find("Player");
    ASSERT_NE(player, nullptr);
    BoolListener* mounts = player->FindComponent<BoolListener>();
    ASSERT_NE(mounts, nullptr);
    ASSERT_NE(heard->GameEvent(), nullptr);
    // The pointers are compared because both listeners must hang on one channel object; a second
    // channel with equal contents would not carry the same events.
    EXPECT_EQ(heard->GameEvent(), mounts->GameEvent());
}

TEST_F(PlayerInputSceneTest, TheJoyStickIsHiddenNeverCatchesThePointerAndTheKnobComesSecond) {
    SceneObject* stick = hud->Find("JoyStick");
    ASSERT_NE(stick, nullptr);
    ASSERT_NE(stick->FindComponent<UIJoyStick>(), nullptr);
    std::vector<UIRect*> rects;
    stick->FindComponentsInChildren<UIRect>(rects);
    ASSERT_GE(rects.size(), 2u);
    // The search lists the stick's own rect first, so index 1 is the first one below it.
    EXPECT_EQ(&rects[1]->GetObject(), stick->Child(0)) << "the knob is the first descendant";
    std::vector<UIImage*> images;
    stick->FindComponentsInChildren<UIImage>(images);
    ASSERT_EQ(images.size(), 2u);
    for (UIImage* image : images) {
        EXPECT_FALSE(image->Enabled()) << image->GetObject().Name();
        EXPECT_FALSE(image->CatchesPointer) << image->GetObject().Name();
    }
}

TEST_F(PlayerInputSceneTest, ThePauseOverlayWaitsHidden) {
    SceneObject* menus = scene.Find("Menus");
    ASSERT_NE(menus, nullptr);
    ASSERT_NE(menus->FindComponent<PauseMenu>(), nullptr);
    SceneObject* overlay = menus->Find("Paused");
    ASSERT_NE(overlay, nullptr);
    EXPECT_FALSE(overlay->ActiveSelf());
}

}  // namespace
}  // namespace mf::test
