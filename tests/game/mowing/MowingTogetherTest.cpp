// The mowing passes together on one current field: the mower cuts round a blade, the scraps remover
// takes the island it left once nobody sees it, and the alpha texture shows the result.
#include <gtest/gtest.h>

#include <algorithm>

#include "MowingFixture.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Camera.h"
#include "game/level/LevelManager.h"
#include "game/mowing/GrassMower.h"
#include "game/mowing/GrassScrapsRemove.h"
#include "game/mowing/ShadowBlit.h"
#include "tests/support/FixedStep.h"

namespace mf {
namespace {

using test::Blade;
using test::FieldOf;

using test::STEP_DT;
constexpr float D = 0.3125f;

TEST(MowingTogether, AnIslandTheMowerLeavesIsRemovedOffScreenAndVanishesFromTheAlphaTexture) {
    Scene scene;
    scene.Systems().Get<PhysicsWorld>();
    test::TestField field = test::MakeField(scene);
    LevelManager::Instance()->AddField(field.generator);
    auto* remover = field.object->AddComponent<GrassScrapsRemove>();
    FieldOf<int>(*remover, "_isScrapsCount") = 5;
    auto* shadow = field.object->AddComponent<ShadowBlit>();
    shadow->Setup(field.data);
    shadow->SetEnabled(true);  // the current field
    auto* eye = scene.CreateObject("MainCamera")->AddComponent<Camera>();
    eye->IsMain = true;
    eye->GetTransform().SetPositionAndRotation({12.5f, 60, 12.5f}, Quat::LookRotation(Vec3::Down(), Vec3::Forward()));

    // A cutter one blade wide visits the four neighbours of blade (40, 40), one a frame.
    SceneObject* cutter = scene.CreateObject("Cutter");
    cutter->SetLayer(GrassMower::CUTTING_LAYER);
    cutter->AddComponent<BoxCollider>()->SetSize({0.2f, 1, 0.2f});
    cutter->AddComponent<GrassMower>();
    const int island = Blade(40, 40);
    for (Vec3 at :
         {Vec3{39 * D, 0, 40 * D}, Vec3{41 * D, 0, 40 * D}, Vec3{40 * D, 0, 39 * D}, Vec3{40 * D, 0, 41 * D}}) {
        cutter->GetTransform().SetPosition(at);
        scene.Frame().Run(STEP_DT);
    }
    cutter->SetActive(false);
    for (int i = 0; i < 20; ++i) scene.Frame().Run(STEP_DT);

    // In full view the island stays.
    EXPECT_TRUE(field.Stands(island));
    EXPECT_EQ(shadow->GrassAlpha()->GetPixel(40, 40).a, 1);
    EXPECT_EQ(shadow->GrassAlpha()->GetPixel(39, 40).a, 0);

    eye->GetTransform().SetPosition({500, 60, 500});
    for (int i = 0; i < 20; ++i) scene.Frame().Run(STEP_DT);

    EXPECT_FALSE(field.Stands(island));
    EXPECT_EQ(shadow->GrassAlpha()->GetPixel(40, 40).a, 0);
    const auto standing = std::count_if(field.Params().grassColors.begin(), field.Params().grassColors.end(),
                                        [](const Rgba& b) { return b.a > 0; });
    EXPECT_EQ(field.Params().grassColors.size() - 5, static_cast<size_t>(standing));
    // The count the level manager reads, kept by the mower and the scraps remover, agrees with a scan.
    EXPECT_EQ(field.Params().StandingCount(), standing);
}

}  // namespace
}  // namespace mf
