// The shipped main scene, as the generator writes it: the mowing effects are wired where they work
// and their designer values make them show in play.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/audio/AudioClipLoader.h"
#include "engine/data/AssetStore.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsSettings.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/prefs/PrefsSystem.h"
#include "engine/render/Camera.h"
#include "engine/render/PngLoader.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/UISlider.h"
#include "game/GameTypes.h"
#include "game/core/GameEventListener.h"
#include "game/core/GameSession.h"
#include "game/core/Layers.h"
#include "game/field/FieldData.h"
#include "game/field/GrassGenerator.h"
#include "game/level/LevelManager.h"
#include "game/mowing/GrassMower.h"
#include "game/mowing/GrassMowingParticles.h"
#include "game/mowing/GrassPush.h"
#include "game/mowing/GrassPusher.h"
#include "game/mowing/GrassScrapsRemove.h"
#include "game/objects/CutInteruction.h"
#include "game/player/CharacterControll.h"
#include "game/ui/GameSettings.h"
#include "game/ui/UIMowedGrassSlider.h"
#include "tests/support/FieldOf.h"
#include "tests/support/FixedStep.h"
#include "tests/support/TempFolder.h"

namespace mf::test {
namespace {

namespace fs = std::filesystem;

// These tests play the real main scene in fixed steps, with its progress kept in a temporary
// folder. Start() writes the saved progress, builds a Scene with its systems and physics, loads
// the scene file, runs two frames and looks up the level manager and the character. A test then
// moves the character, cuts grass or raises an event, advances with Frames(), and reads the result
// from the scene's own components. Start() has to come first in a test, since level and character
// point into the scene it creates. The scene must be destroyed before its save folder is removed.
class MainSceneWiring : public ::testing::Test {
protected:
    // The types must be registered before Start() loads a scene that names them.
    void SetUp() override {
        RegisterGameTypes();
        save = folder.Path();
    }
    // The scene owns the Prefs on progress.db, so it goes first and the folder after it.
    void TearDown() override {
        scene.reset();
        fs::remove_all(save);
    }

    // Loads the main scene with progress as a previous run left it (none: a new game).
    void Start(int savedLevel = -1) {
        {
            // The enclosing block ends this Prefs before PrefsSystem opens the same file below, so
            // the scene reads finished data.
            Prefs p(save / "progress.db");
            // the privacy question was answered in an earlier run: play starts at once
            p.SetInt(GameSettings::KEY_ADS_CONSENT, 0);
            p.SetInt(GameSettings::KEY_STATS_CONSENT, 0);
            // The default of -1 writes no level at all, which together with startNewGame below
            // makes a new game. Level 0 is a valid saved level and counts as a continued run.
            if (savedLevel >= 0) {
                p.SetInt("Version", 1003);
                p.SetInt("Level", savedLevel);
            }
        }
        const fs::path assets = fs::path(MOWFIELD_SOURCE_ASSETS);
        scene = std::make_unique<Scene>();
        // The systems and the physics world are in place before the scene is loaded, so its
        // components find them when they start.
        scene->Systems().Add<PrefsSystem>(std::make_unique<Prefs>(save / "progress.db"));
        scene->Systems().Add<GameSession>().startNewGame = savedLevel < 0;
        PhysicsWorld::Install(*scene, LoadPhysicsSettings(assets / "physics.json"));
        AssetStore store(assets);
        // The loaders must be known to the store before the scene file asks for its images and
        // sounds.
        RegisterImageLoaders(store);
        RegisterAudioLoaders(store);
        store.LoadScene(*scene, assets / "scenes/main.json");
        Frames(2);
        level = scene->FindFirstActive<LevelManager>();
        ASSERT_NE(level, nullptr);
        character = level->Character.Get();
        ASSERT_NE(character, nullptr);
    }
    // Each pass advances the scene by FRAME_DT, so results do not depend on how fast the machine
    // runs.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) scene->Frame().Run(FRAME_DT);
    }
    // Tests give positions relative to the current field, so they do not depend on where it stands
    // in the world.
    Vec3 FieldOrigin() { return level->CurrentGenerator()->GetTransform().Position(); }
    // The move bypasses walking, and the frames after it let physics and the grass check catch up
    // with the new position.
    void PlaceCharacter(Vec3 p) {
        character->GetTransform().SetPosition(p);
        Frames(3);
    }

    test::TempFolder folder{"main-wiring"};
    fs::path save;
    std::unique_ptr<Scene> scene;
    // Both pointers belong to the scene and dangle once it is reset, until Start() fills them
    // again.
    LevelManager* level = nullptr;
    CharacterControll* character = nullptr;
};

TEST_F(MainSceneWiring, ABurstCrateOrACutFenceKicksTheCameraButNotWhileRiding) {
    Start();
    SceneObject* camera = scene->Find("CameraRig/MainCamera");
    ASSERT_NE(camera, nullptr);
    std::vector<VoidListener*> hits;
    camera->FindComponentsInChildren<VoidListener>(hits);
    ASSERT_EQ(hits.size(), 2u);
    auto* riding = camera->FindComponent<BoolListener>();
    ASSERT_NE(riding, nullptr);
    for (VoidListener* hit : hits) {
        SCOPED_TRACE(hit->GameEvent()->Path());
        // Raising the event that the listener itself refers to tests the wiring of the shipped
        // scene, not just the shake.
        hit->GameEvent()->Raise();
        Frames(1);
        // The camera rests at the local origin of its rig, so the length of its local position is
        // the size of the kick.
        const float kick = camera->GetTransform().LocalPosition().Length();
        EXPECT_GT(kick, 0.02f);
        EXPECT_LE(kick, 0.06f) << "a few centimetres";
        Frames(6);  // a tenth of a second
        // The comparison is exact: the shake must put the camera back, or small errors would add
        // up over many hits.
        EXPECT_EQ(camera->GetTransform().LocalPosition(), Vec3::Zero());

        // Riding has to be set before the hit, as the kick is decided when the hit arrives. It is
        // cleared at the end so the next listener starts on foot.
        riding->GameEvent()->Raise(true);
        hit->GameEvent()->Raise();
        Frames(1);
        EXPECT_EQ(camera->GetTransform().LocalPosition(), Vec3::Zero()) << "the vehicle shakes enough";
        riding->GameEvent()->Raise(false);
    }
}

TEST_F(MainSceneWiring, EveryFieldRemovesItsOwnScraps) {
    Start();
    EXPECT_EQ(level->GetObject().FindComponent<GrassScrapsRemove>(), nullptr) << "no field to work on there";
    // This is a copy, so adding the pool's fields leaves the level's own list alone. Fields from
    // the pool need a remover just as much.
    std::vector<Ref<GrassGenerator>> all = level->Fields();
    all.insert(all.end(), level->FieldsPool().begin(), level->FieldsPool().end());
    for (const Ref<GrassGenerator>& g : all) {
        auto* remover = g->GetObject().FindComponent<GrassScrapsRemove>();
        ASSERT_NE(remover, nullptr) << g->GetObject().Name();
        // a limit of 0 or 1 removes nothing; a big one would eat whole patches on screen edges
        const int limit = FieldOf<int>(*remover, "_isScrapsCount");
        EXPECT_GE(limit, 10);
        EXPECT_LE(limit, 100);
    }
}

TEST_F(MainSceneWiring, TheSawGrowsVisiblyOverAFieldAndTheCutGrowsWithIt) {
    Start();
    SceneObject* blade = scene->Find("Player/Cutter/Blade");
    ASSERT_NE(blade, nullptr);
    auto* box = blade->FindComponent<BoxCollider>();
    ASSERT_NE(box, nullptr);
    // Extents are half sizes, so twice the x extent is the width of the cut.
    const float cutAtStart = box->Bounds().Extents.x * 2;
    SceneObject* saw = scene->Find("Player/Cutter/Blade/Saw");
    ASSERT_NE(saw, nullptr);
    // The drawn disc (radius 0.5 at scale 1) is as wide as the cut.
    EXPECT_NEAR(saw->GetTransform().WorldScale().x, cutAtStart, 0.05f);

    // Mow the field evenly over four seconds, keeping a few blades so it does not complete.
    FieldParams& params = level->CurrentField()->Params;
    // A blade stands while its colour has alpha above 0; the indices are collected once, before
    // the mowing starts.
    std::vector<int> standing;
    for (size_t i = 0; i < params.grassColors.size(); ++i)
        if (params.grassColors[i].a > 0) standing.push_back(static_cast<int>(i));
    const int frames = 240;
    for (int f = 0; f < frames; ++f) {
        // Integer division shares the blades out without gaps or overlaps. With 1000 blades, frame
        // 0 takes 0 to 3, frame 1 takes 4 to 7, and the last frame ends at 1000.
        const size_t from = standing.size() * f / frames, to = standing.size() * (f + 1) / frames;
        // The last ten indices are never cut, which keeps the field from completing and the level
        // from moving on.
        for (size_t k = from; k < to && k + 10 < standing.size(); ++k) params.CutBlade(standing[k]);
        Frames(1);
    }
    const float scale = character->GetSawScaleValue();
    EXPECT_GT(scale, 1.6f);
    EXPECT_LE(scale, 2.0f);
    // The collider, the drawn saw and the clippings must share one scale, or the player would see
    // grass fall outside the blade or stand under it.
    EXPECT_NEAR(box->Bounds().Extents.x * 2, cutAtStart * scale, 0.05f) << "the cut follows the saw";
    EXPECT_NEAR(saw->GetTransform().WorldScale().x, cutAtStart * scale, 0.05f);
    std::vector<GrassMowingParticles*> clippings;
    blade->FindComponentsInChildren<GrassMowingParticles>(clippings);
    ASSERT_EQ(clippings.size(), 1u);
    EXPECT_NEAR(clippings[0]->GetTransform().WorldScale().x, scale, 0.01f) << "the clippings edge follows the saw";
}

// A cut shows in the frame it happens: the blades fall, the level manager counts them, the saws grow
// and the HUD bar fills, all before the frame is drawn.
TEST_F(MainSceneWiring, ACutReachesTheCountTheSawsAndTheBarInItsOwnFrame) {
    Start();
    auto* mowed = scene->FindFirstActive<UIMowedGrassSlider>();
    ASSERT_NE(mowed, nullptr);
    // The argument makes the search include inactive children.
    UISlider* bar = mowed->GetObject().FindComponentInChildren<UISlider>(true);
    ASSERT_NE(bar, nullptr);
    FieldData& field = *level->CurrentField();
    // The cutter over the middle of the field, where the grass stands.
    const int middle = FieldParams::TEXTURE_SIZE * (FieldParams::TEXTURE_SIZE / 2) + FieldParams::TEXTURE_SIZE / 2;
    ASSERT_GT(field.Params.grassColors[middle].a, 0);
    const Vec3 cutter = scene->Find("Player/Cutter/Blade")->GetTransform().Position();
    // The blade sits away from the character's own position, so the character is placed short of
    // the target by that offset. Only x and z are corrected: an offset of 1 along x puts the
    // character 1 lower in x and the blade right over the middle.
    const Vec3 offset = cutter - character->GetTransform().Position();
    character->GetTransform().SetPosition(field.Params.GetPosition(middle) - Vec3{offset.x, 0, offset.z});
    const int standing = field.Params.StandingCount();
    const float saws = character->GetSawScaleValue();
    const float filled = bar->Value();

    // A single frame is the point of this test: if any link in the chain waited for the next
    // frame, a check below would fail.
    Frames(1);
    EXPECT_EQ(field.Params.grassColors[middle].a, 0) << "the cut";
    ASSERT_LT(field.Params.StandingCount(), standing);
    // GrassLeft is the share still standing, from 1 down to 0, and the bar shows the rest: 0.9
    // left means 0.1 filled.
    EXPECT_FLOAT_EQ(field.GrassLeft, static_cast<float>(field.Params.StandingCount()) / field.InitialGrassCount)
        << "the count";
    EXPECT_GT(character->GetSawScaleValue(), saws) << "the saws' scale";
    EXPECT_GT(bar->Value(), filled) << "the HUD bar";
    EXPECT_FLOAT_EQ(bar->Value(), 1 - field.GrassLeft);
}

TEST_F(MainSceneWiring, ThePushSphereLeansStandingGrassAheadAndBesideTheCutter) {
    Start();
    auto* push = scene->FindFirstActive<GrassPush>();
    ASSERT_NE(push, nullptr);
    auto* box = scene->Find("Player/Cutter/Blade")->FindComponent<BoxCollider>();
    const Box3 cut = box->Bounds();
    const Transform& t = push->GetTransform();
    const float radius = 0.2f + t.LocalScale().x * 0.5f;
    const Vec3 forward = character->GetTransform().Forward();
    const Vec3 right = character->GetTransform().Right();
    const Vec3 centre = t.Position();
    const float cutHalf = cut.Extents.x;  // the character faces along x at the start: use the box's z, x alike
    // Projecting onto the forward direction gives the distance ahead of the character. The larger
    // extent is added because the box lies along the world axes, whichever way the character
    // faces.
    const float cutFront =
        Dot(cut.Center - character->GetTransform().Position(), forward) + std::max(cut.Extents.x, cut.Extents.z);
    // The far edge of the sphere, measured from the same point as the front of the cut, so the two
    // can be compared.
    const float ahead = Dot(centre - character->GetTransform().Position(), forward) + radius;
    EXPECT_GT(ahead, cutFront + 1.0f) << "reaches standing blades ahead of the cut";
    EXPECT_GT(radius, std::max(cutHalf, cut.Extents.z) + 0.3f) << "and beside it";
    // No sideways offset, so the grass leans equally on both sides.
    EXPECT_NEAR(Dot(centre - character->GetTransform().Position(), right), 0, 0.01f);

    SceneObject* vehicle = scene->Find("Player/Vehicle");
    ASSERT_NE(vehicle, nullptr);
    std::vector<GrassPusher*> pushers;
    // Inactive children are included, so the vehicle's pusher is found even when nobody is riding.
    vehicle->FindComponentsInChildren<GrassPusher>(pushers, true);
    EXPECT_EQ(pushers.size(), 1u) << "the vehicle marks the push map too";
    ASSERT_FALSE(pushers.empty());
    EXPECT_EQ(pushers[0]->GetObject().Layer(), 13);
}

TEST_F(MainSceneWiring, ACutFenceFliesUpAndLandsAway) {
    Start();
    // A fence of the next field, armed and cut as the character would.
    GrassGenerator& next = *level->Fields()[1];
    ASSERT_FALSE(next.Fences().empty());
    // The cast to a reference throws if the first obstacle is of another kind, which fails the
    // test at once.
    auto& fence = dynamic_cast<CutInteruction&>(*next.Fences()[0]);
    // Obstacles of a field that is not yet being played have to be armed before they can be cut.
    fence.EnableCollider();
    PhysicsBody* panel = fence.GetObject().FindComponentInChildren<PhysicsBody>(true);
    ASSERT_NE(panel, nullptr);
    const Vec3 start = panel->GetTransform().Position();
    // The trigger is called directly with the real blade's collider, so the character does not
    // have to travel to the next field.
    fence.OnTriggerEnter(*scene->Find("Player/Cutter/Blade")->FindComponent<BoxCollider>());
    // The peak is tracked frame by frame, because the panel is on its way down or already landed
    // by the end of the 90 frames.
    float highest = start.y;
    for (int f = 0; f < 90; ++f) {
        Frames(1);
        highest = std::max(highest, panel->GetTransform().Position().y);
    }
    EXPECT_GT(highest - start.y, 2.0f) << "a cut fence flies clearly above the grass";
    EXPECT_LT(highest - start.y, 8.0f) << "but stays in view";
}

TEST_F(MainSceneWiring, TheCharacterIsOnGrassWhereverTheFieldHasGrass) {
    Start();
    const Vec3 o = FieldOrigin();
    // The samples run from near one edge to just inside the other, where an error in mapping
    // position to grass would show first.
    for (float x : {2.0f, 20.0f, 33.0f, 38.0f, 39.5f}) {
        PlaceCharacter(o + Vec3{x, 0, 20});
        EXPECT_TRUE(character->OnGrass) << "at x " << x;
    }
    PlaceCharacter(o + Vec3{42, 0, 20});  // on the path between fields
    EXPECT_FALSE(character->OnGrass);
}

TEST_F(MainSceneWiring, TheStartAreaHasNoWayOutOfTheWorld) {
    Start();
    const Vec3 o = FieldOrigin();
    struct Walk {
        const char* what;
        Vec3 from, direction;
    };
    // Starting points are relative to the field's origin, and each direction has length 1, the
    // diagonal by normalizing.
    const Walk walks[] = {
        {"back past the border's near end", o + Vec3{-6, 0, 3}, {0, 0, -1}},
        {"back past the border's far end", o + Vec3{-6, 0, 37}, {0, 0, 1}},
        {"backwards", o + Vec3{-5, 0, 20}, {-1, 0, 0}},
        {"diagonally", o + Vec3{-3, 0, 2}, Vec3{-1, 0, -1}.Normalized()},
    };
    for (const Walk& w : walks) {
        PlaceCharacter(w.from);
        for (int f = 0; f < 240; ++f) {
            // The direction is set again before each frame, so the character keeps pushing against
            // the border even if something clears it in between.
            character->TargetDirection = w.direction;
            Frames(1);
        }
        const Vec3 p = character->GetTransform().Position() - o;
        // The walks start between x -6 and -3, so four seconds of pushing may gain at most a few
        // units before a border holds.
        EXPECT_GT(p.x, -8.5f) << w.what;
        EXPECT_GT(p.z, -1.0f) << w.what;
        EXPECT_LT(p.z, 41.0f) << w.what;
    }
}

TEST_F(MainSceneWiring, PushersCuttersAndCamerasUseTheGameLayers) {
    Start();
    SceneObject& player = character->GetObject();
    std::vector<GrassPusher*> pushers;
    // The search includes inactive objects, so pushers on parts that are switched off are checked
    // too.
    player.FindComponentsInChildren<GrassPusher>(pushers, true);
    ASSERT_FALSE(pushers.empty());
    for (const GrassPusher* p : pushers) EXPECT_EQ(p->GetObject().Layer(), GameLayers::PUSH) << p->GetObject().Name();
    std::vector<GrassMower*> mowers;
    player.FindComponentsInChildren<GrassMower>(mowers, true);
    ASSERT_FALSE(mowers.empty());
    for (const GrassMower* m : mowers) EXPECT_EQ(m->GetObject().Layer(), GameLayers::CUTTING) << m->GetObject().Name();

    // The field cameras draw the pushers alone; the camera that shows the game leaves them out.
    for (const Ref<GrassGenerator>& g : level->Fields())
        EXPECT_EQ(g->FieldCamera->CullingMask, 1 << GameLayers::PUSH) << g->GetObject().Name();
    ASSERT_NE(Camera::Main(), nullptr);
    // Here a single bit is tested, as this camera shows other layers as well. The DEFAULT check
    // below keeps an empty mask from passing.
    EXPECT_EQ(Camera::Main()->CullingMask & (1 << GameLayers::PUSH), 0);
    EXPECT_NE(Camera::Main()->CullingMask & (1 << GameLayers::DEFAULT), 0);
}

TEST_F(MainSceneWiring, AContinuedRunArmsTheObstaclesOfItsFirstField) {
    // Several saved levels are tried, each with a fresh scene and save folder.
    for (int saved : {0, 1, 3}) {
        SCOPED_TRACE("saved level " + std::to_string(saved));
        Start(saved);
        GrassGenerator& first = *level->CurrentGenerator();
        // Without this the loop below would pass on a field that has no fences at all.
        ASSERT_FALSE(first.Fences().empty());
        for (const Ref<FieldObstacle>& fence : first.Fences()) {
            // The search by base type accepts any shape of collider.
            const Collider* trigger = fence->GetObject().FindComponent<Collider>();
            ASSERT_NE(trigger, nullptr);
            EXPECT_TRUE(trigger->Enabled()) << fence->GetObject().Name();
        }
        // The order matters: the scene lets go of progress.db, the old progress is deleted, and
        // the empty folder is made again for the next Start() to write into.
        scene.reset();
        fs::remove_all(save);
        fs::create_directories(save);
    }
}

}  // namespace
}  // namespace mf::test
