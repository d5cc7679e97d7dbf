// The grass volume: where FrustumCulling puts it, and how InGrassTrigger keeps the character's
// OnGrass flag.
#include <gtest/gtest.h>

#include <memory>

#include "engine/physics/BoxCollider.h"
#include "engine/physics/CharacterMover.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/MeshDrawer.h"
#include "engine/scene/Scene.h"
#include "game/mowing/FrustumCulling.h"
#include "game/mowing/InGrassTrigger.h"
#include "game/player/CharacterControll.h"
#include "tests/support/FixedStep.h"

namespace mf {
namespace {

using test::STEP_DT;

// A grass mesh object at `origin` whose mesh spans 0..40 along x and z and 0..5 in height.
SceneObject* AddGrass(Scene& scene, Vec3 origin, const char* name = "Grass") {
    SceneObject* grass = scene.CreateObject(name);
    grass->GetTransform().SetPosition(origin);
    auto mesh = std::make_shared<Mesh>();
    // The three corners alone stretch the mesh bounds to (40, 5, 40), and the volume's expected
    // place and size in the tests below follow from those bounds.
    mesh->SetVertices({{0, 0, 0}, {40, 5, 40}, {40, 0, 0}});
    mesh->SetTriangles({0, 1, 2});
    grass->AddComponent<MeshFilter>()->Geometry = mesh;
    grass->AddComponent<FrustumCulling>();
    return grass;
}

// The character's object: its mover is its collider. The character itself stays switched off here;
// only its OnGrass flag matters.
CharacterControll* AddCharacter(Scene& scene, Vec3 at) {
    SceneObject* body = scene.CreateObject("Character");
    body->GetTransform().SetPosition(at);
    body->AddComponent<CharacterMover>();
    auto* character = body->AddComponent<CharacterControll>();
    character->SetEnabled(false);
    return character;
}

TEST(FrustumCulling, BuildsTheVolumeOverTheGrassLessTheExitStrip) {
    Scene scene;
    SceneObject* grass = AddGrass(scene, {40, 0, -20});
    scene.Frame().Run(STEP_DT);

    SceneObject* volume = grass->Find("GrassTrigger");
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(grass->FindComponent<FrustumCulling>()->Volume(), volume);
    EXPECT_EQ(volume->GetTransform().Position(), (Vec3{60, 2.5f, 0}));
    auto* box = volume->FindComponent<BoxCollider>();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->IsTrigger());
    EXPECT_EQ(box->Size(), (Vec3{32.8f, 5, 40}));
    EXPECT_EQ(box->Center(), (Vec3{-3.6f, 0, 0}));
    EXPECT_NE(volume->FindComponent<InGrassTrigger>(), nullptr);

    // Built once, and it moves with its field.
    scene.Frame().Run(STEP_DT);
    // The volume is the grass object's child: a second frame must not add another, and a lift of
    // 100 carries its centre from 2.5 to 102.5 with no frame run in between.
    EXPECT_EQ(grass->ChildCount(), 1);
    grass->GetTransform().Translate({0, 100, 0});
    EXPECT_EQ(volume->GetTransform().Position(), (Vec3{60, 102.5f, 0}));
}

TEST(InGrassTrigger, TheCharacterIsOnGrassOnlyInsideTheVolume) {
    struct Case {
        const char* name;
        Vec3 at;
        bool onGrass;
    };
    // The field spans x 0..40; the volume ends at x = 32.8.
    const Case cases[] = {
        {"in the middle", {20, 1, 20}, true},
        {"near the low-x edge", {1, 1, 20}, true},
        {"in the exit strip", {36, 1, 20}, false},
        {"beyond the field", {60, 1, 20}, false},
    };
    // Each case gets a fresh scene and takes the character from outside to the tested place and
    // back, one frame per move, so the flag is seen both set and cleared. At x = 36 the character
    // is still over the field but past 32.8, so the flag stays false.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene;
        AddGrass(scene, {});
        // This frame lets FrustumCulling build the volume before the character arrives.
        scene.Frame().Run(STEP_DT);
        CharacterControll* character = AddCharacter(scene, {-30, 1, 20});
        scene.Frame().Run(STEP_DT);
        ASSERT_FALSE(character->OnGrass);

        character->GetTransform().SetPosition(c.at);
        scene.Frame().Run(STEP_DT);
        EXPECT_EQ(character->OnGrass, c.onGrass);

        character->GetTransform().SetPosition({-30, 1, 20});
        scene.Frame().Run(STEP_DT);
        EXPECT_FALSE(character->OnGrass);
    }
}

TEST(InGrassTrigger, OtherCollidersChangeNothing) {
    Scene scene;
    AddGrass(scene, {});
    scene.Frame().Run(STEP_DT);
    CharacterControll* character = AddCharacter(scene, {20, 1, 20});
    scene.Frame().Run(STEP_DT);
    ASSERT_TRUE(character->OnGrass);

    // First half: the crate goes in and out while the character stands inside. The flag must stay
    // true, so another collider's leaving may not clear it.
    SceneObject* crate = scene.CreateObject("Crate");
    crate->GetTransform().SetPosition({-30, 1, 20});
    crate->AddComponent<SphereCollider>();
    scene.Frame().Run(STEP_DT);
    crate->GetTransform().SetPosition({10, 1, 10});
    scene.Frame().Run(STEP_DT);
    crate->GetTransform().SetPosition({-30, 1, 10});
    scene.Frame().Run(STEP_DT);
    EXPECT_TRUE(character->OnGrass);

    // Second half: the character leaves in the same frame as the crate enters, so the crate's
    // entry may not set the flag again.
    character->GetTransform().SetPosition({-30, 1, 20});
    crate->GetTransform().SetPosition({10, 1, 10});
    scene.Frame().Run(STEP_DT);
    EXPECT_FALSE(character->OnGrass);
}

// The flag follows the latest enter or leave event and does not count volumes. The first volume
// ends at x = 32.8, so the move from 25 to 40 raises only a leave, and the flag drops although the
// second volume still holds the character.
TEST(InGrassTrigger, TheLastEnterOrLeaveWinsWhereVolumesOverlap) {
    Scene scene;
    AddGrass(scene, {}, "First");
    AddGrass(scene, {20, 0, 0}, "Overlapping");  // its volume covers x 20..52.8
    scene.Frame().Run(STEP_DT);
    CharacterControll* character = AddCharacter(scene, {10, 1, 20});
    scene.Frame().Run(STEP_DT);
    ASSERT_TRUE(character->OnGrass);

    character->GetTransform().SetPosition({25, 1, 20});  // inside both
    scene.Frame().Run(STEP_DT);
    EXPECT_TRUE(character->OnGrass);
    character->GetTransform().SetPosition({40, 1, 20});  // out of the first, still in the second
    scene.Frame().Run(STEP_DT);
    EXPECT_FALSE(character->OnGrass);
}

}  // namespace
}  // namespace mf
