// The field objects as the scene data generator writes them: what every sector carries, the crate,
// carrot and saw templates played through with their designed values, and the saw-bonus button.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/audio/AudioClipLoader.h"
#include "engine/core/Random.h"
#include "engine/data/AssetStore.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/render/MeshDrawer.h"
#include "engine/render/PngLoader.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIRect.h"
#include "game/GameTypes.h"
#include "game/core/GameEventListener.h"
#include "game/field/EntitiesPlacer.h"
#include "game/level/LevelManager.h"
#include "game/mowing/GrassMower.h"
#include "game/objects/CrateInteruction.h"
#include "game/objects/LightSplash.h"
#include "game/objects/PlateSwitch.h"
#include "game/objects/SawBonus.h"
#include "game/objects/SlicingCarrot.h"
#include "game/objects/Spin.h"
#include "tests/game/objects/ObjectsFixture.h"

namespace mf {
namespace {

using namespace objects_test;

// Checks the authored scene data together with the components that read it. Assets registers the
// game's types and the loaders, then opens the source asset folder; templates come from it as
// prototypes, which the tests either inspect directly or instantiate into a scene. Play adds
// physics layers, a level manager and a way to place a cutter, and its tests advance frame by
// frame and watch what the objects do. Private settings are read by field name through FieldOf, so
// renaming such a field means changing these tests as well.
struct Assets {
    std::unique_ptr<AssetStore> store;
    Assets() {
        RegisterGameTypes();
        store = std::make_unique<AssetStore>(MOWFIELD_SOURCE_ASSETS);
        RegisterImageLoaders(*store);
        RegisterAudioLoaders(*store);
    }
    std::shared_ptr<ObjectTemplate> Template(const char* path) { return store->LoadTemplate(path); }
};

template <class T>
std::vector<T*> All(const SceneObject& root) {
    std::vector<T*> out;
    // Inactive branches have to be included: the crate test collects the boards while their
    // Explosion parent is still switched off.
    root.FindComponentsInChildren<T>(out, true);
    return out;
}

TEST(FieldObjectsScene, EverySectorCarriesCarrotsPlatesAVaneAndLampsThatAnswer) {
    Assets assets;
    for (const char* path :
         {"templates/sector_a.json", "templates/sector_b.json", "templates/sector_c.json", "templates/sector_d.json"}) {
        SCOPED_TRACE(path);
        Scene scene;
        SceneObject* sector = scene.Instantiate(*assets.Template(path)->Prototype, {0, 0, 0}, Quat::Identity());
        int carrotGroups = 0, crateGroups = 0;
        for (EntitiesPlacer* placer : All<EntitiesPlacer>(*sector)) {
            // The first prefab alone decides what kind of placer this is. Each child of the placer
            // counts as one group, and the children of a group are its spots.
            const auto& prefabs = FieldOf<std::vector<std::shared_ptr<ObjectTemplate>>>(*placer, "_prefabs");
            ASSERT_FALSE(prefabs.empty());
            const SceneObject& proto = *prefabs[0]->Prototype;
            const int groups = placer->GetObject().ChildCount();
            if (proto.FindComponent<SlicingCarrot>()) {
                carrotGroups += groups;
                EXPECT_FLOAT_EQ(FieldOf<float>(*placer, "_spawnRate"), 1);
                // a hopping carrot keeps z within 0..22: its spots stay inside that band
                for (int g = 0; g < groups; ++g)
                    for (int s = 0; s < placer->GetObject().Child(g)->ChildCount(); ++s)
                        EXPECT_LE(placer->GetObject().Child(g)->Child(s)->GetTransform().Position().z, 20.0f);
            }
            if (proto.FindComponent<CrateInteruction>()) crateGroups += groups;
        }
        EXPECT_GE(carrotGroups, 2);
        EXPECT_LE(carrotGroups, 4);
        EXPECT_LE(crateGroups, 3);

        std::vector<PlateSwitch*> plates = All<PlateSwitch>(*sector);
        EXPECT_GE(plates.size(), 1u);
        EXPECT_LE(plates.size(), 2u);
        for (PlateSwitch* p : plates) {
            EXPECT_NE(FieldOf<std::shared_ptr<VoidEvent>>(*p, "_plateOn"), nullptr);
            EXPECT_NE(FieldOf<std::shared_ptr<VoidEvent>>(*p, "_plateOff"), nullptr);
            // The moving plate is identified by its place as well as its name: it has to remain
            // the first child.
            EXPECT_EQ(p->GetObject().Child(0)->Name(), "Plate");
            EXPECT_EQ(p->GetObject().Layer(), OBSTACLE_LAYER);  // pressed by cutters only
        }
        // a lamp per plate, its listener pointing at its own flash
        std::vector<LightSplash*> splashes = All<LightSplash>(*sector);
        EXPECT_EQ(splashes.size(), plates.size());
        for (LightSplash* s : splashes) {
            auto* listener = s->GetObject().FindComponent<VoidListener>();
            ASSERT_NE(listener, nullptr);
            ASSERT_EQ(listener->EventResponse().Count(), 1);
            // The listener must target the very object it sits on. One copied from another lamp
            // and left pointing there would pass the count check above but fail here.
            EXPECT_EQ(listener->EventResponse().Bindings[0].Target.Get(), &s->GetObject());
            EXPECT_NE(s->GetObject().FindComponent<Light>(), nullptr);
        }
        EXPECT_NE(sector->Find("Weathervane/Vane")->FindComponent<Spin>(), nullptr);
    }
}

// Beyond the hedges every sector carries its country: fences, woods, farmland, all in the scenery
// material (so each shape costs one instanced draw), nothing of it on the field or in the way; and the
// solid-looking rock lies out there, never on the grass the player mows.
TEST(FieldObjectsScene, EverySectorCarriesItsCountryBeyondTheHedgesAndNoRockOnTheGrass) {
    Assets assets;
    // The box is given as centre and half size. In z that is 20 ± 21.5, or -1.5 to 41.5; in x it
    // is 22 ± 23, or -1 to 45, which leaves one unit to spare on each side of the path's 0 to 44.
    const Box3 field{{22, 0, 20}, {23, 5, 21.5f}};  // x 0..44 (with the path), z -1.5..41.5 (with the hedges)
    for (const char* path :
         {"templates/sector_a.json", "templates/sector_b.json", "templates/sector_c.json", "templates/sector_d.json"}) {
        SCOPED_TRACE(path);
        Scene scene;
        SceneObject* sector = scene.Instantiate(*assets.Template(path)->Prototype, {0, 0, 0}, Quat::Identity());
        SceneObject* country = sector->Find("Scenery");
        ASSERT_NE(country, nullptr);
        int shapes[2] = {0, 0};  // near side (z < 0), far side (z > 40)
        std::vector<std::string> kinds;
        for (MeshDrawer* d : All<MeshDrawer>(*country)) {
            const Vec3 p = d->GetTransform().Position();
            const auto* filter = d->GetObject().FindComponent<MeshFilter>();
            ASSERT_NE(filter, nullptr);
            // This looks at the object's origin, not at the extent of its mesh. It comes before
            // the cube test so that rocks are held to it too.
            EXPECT_FALSE(field.Contains(p)) << filter->Shape << " stands on the field";
            if (filter->Shape == "cube") continue;  // a rock, below
            EXPECT_EQ(d->SharedMaterial()->Path(), "materials/scenery.json") << filter->Shape;
            kinds.push_back(filter->Shape);
            // The halves are split at z = 20, the middle of the field. A piece at z -10 counts as
            // near and one at z 50 as far; a piece off to the side in x goes to whichever half its
            // z falls in.
            ++shapes[p.z < 20 ? 0 : 1];
        }
        for (const char* kind : {"farm_fence", "grove", "patchwork"})
            EXPECT_GE(std::count(kinds.begin(), kinds.end(), kind), 2) << kind;
        EXPECT_GE(shapes[0], 4);
        EXPECT_GE(shapes[1], 4);
        EXPECT_TRUE(All<Collider>(*country).empty()) << "the country is for the eye only";

        // Placers fill the field itself, so every prefab they can choose is checked here, not just
        // the first.
        for (EntitiesPlacer* placer : All<EntitiesPlacer>(*sector))
            for (const auto& prefab : FieldOf<std::vector<std::shared_ptr<ObjectTemplate>>>(*placer, "_prefabs"))
                EXPECT_NE(prefab->Prototype->Name(), "Rock") << "a rock the saw passes through stays off the grass";
        int rocks = 0;
        for (int i = 0; i < country->ChildCount(); ++i)
            if (country->Child(i)->Name().rfind("Rock", 0) == 0) {
                // The name test is a prefix match, so "Rock" and "Rock2" both count while
                // "BigRock" does not. Only direct children of Scenery are looked at.
                ++rocks;
                EXPECT_FALSE(field.Contains(country->Child(i)->GetTransform().Position()));
            }
        EXPECT_GE(rocks, 1);
    }
}

// A scene with physics as the game sets it up, a level manager that counts, and a character.
struct Play {
    // Declared before the scene and therefore destroyed after it, so the asset store outlives the
    // objects instantiated from its templates.
    Assets assets;
    Scene scene;
    LevelManager* level = nullptr;
    std::vector<std::string> raised;
    Play() {
        Random::Shared().Seed(11);
        SetUpLayers(scene);
        level = scene.CreateObject("Level")->AddComponent<LevelManager>();
        // One frame with only the level manager in the scene, so that it is already running when a
        // test adds its objects.
        scene.Frame().Run(DT);
    }
    SceneObject* Cutter(Vec3 at) {
        SceneObject* cutter = AddCutter(scene, at);
        // Replaces the size AddCutter gave the box. The tests place it 0.3 above the ground or the
        // carrot, which is half its height of 0.6.
        cutter->FindComponent<BoxCollider>()->SetSize({2.2f, 0.6f, 1.2f});
        cutter->AddComponent<GrassMower>();
        return cutter;
    }
};

TEST(FieldObjectsScene, APressedPlateLightsTheLampBesideItAndNoOther) {
    // In the sectors with two plates, and beside a field made from another sector template, a press
    // lights its own plate's lamp only. (Copies of one sector template share its channels, as they
    // share every asset; the chain never puts two of them next to each other.)
    for (const char* path : {"templates/sector_b.json", "templates/sector_d.json"}) {
        SCOPED_TRACE(path);
        Play p;
        std::vector<PlateSwitch*> plates;
        // The two sectors are set 60 apart in z, clear of each other's fields, which are a little
        // over 40 deep.
        float z = 0;
        for (const char* sector : {path, "templates/sector_a.json"}) {
            SceneObject* o = p.scene.Instantiate(*p.assets.Template(sector)->Prototype, {0, 0, z}, Quat::Identity());
            for (PlateSwitch* plate : All<PlateSwitch>(*o)) plates.push_back(plate);
            z += 60;
        }
        p.scene.Frame().Run(DT);
        // Two plates from the sector under test and one from sector_a. The order matters below:
        // indexes 0 and 1 share a sector, and index 2 belongs to the neighbour.
        ASSERT_EQ(plates.size(), 3u);
        auto lampOf = [](PlateSwitch* plate) { return plate->GetObject().Find("Lamp/Light")->FindComponent<Light>(); };
        for (PlateSwitch* plate : plates) ASSERT_FLOAT_EQ(lampOf(plate)->Intensity, 0) << "dark until pressed";

        // Plate 1 goes first, while the lamps are still dark, and is compared with plate 2 at 0.
        // When plate 0 follows, lamp 1 has been left lit from the first pass and must read 1,
        // while lamp 2 must still read 0.
        for (int pressed : {1, 0}) {
            SceneObject* cutter = AddCutter(p.scene, plates[pressed]->GetTransform().Position() + Vec3{0, 0.2f, 0});
            RunFor(p.scene, 0.1f);
            // Despite its name, OffPosition is where the plate rests while it is held down.
            EXPECT_EQ(plates[pressed]->Plate()->GetTransform().LocalPosition(), plates[pressed]->OffPosition());
            // A lamp settles at 1 after its flash, so only a reading above 1 shows that the flash
            // is still in progress.
            EXPECT_GT(lampOf(plates[pressed])->Intensity, 1.0f) << "plate " << pressed << "'s lamp flashes";
            for (int other = pressed + 1; other < 3; ++other)
                EXPECT_FLOAT_EQ(lampOf(plates[other])->Intensity, other == 1 ? 1 : 0)
                    << "plate " << other << " at z " << plates[other]->GetTransform().Position().z
                    << " keeps its light when plate " << pressed << " is pressed";
            // Removing the cutter frees the plate, and the second that follows lets the flash run
            // out before the next pass begins.
            cutter->Destroy();
            RunFor(p.scene, 1.0f);
            EXPECT_FLOAT_EQ(lampOf(plates[pressed])->Intensity, 1) << "left lit after its flash";
        }
    }
}

TEST(FieldObjectsScene, TheCarrotTemplateSlicesUnderAHeldCutterFloatsItsSlicesAndCountsOnce) {
    Play p;
    SceneObject* carrot =
        p.scene.Instantiate(*p.assets.Template("templates/carrot.json")->Prototype, {10, 0, 10}, Quat::Identity());
    // Turns false once the carrot is destroyed. The slicing pointer below belongs to the carrot
    // and may be used only while this holds.
    Ref<SceneObject> alive = carrot;
    auto* slicing = carrot->FindComponent<SlicingCarrot>();
    ASSERT_NE(slicing, nullptr);
    p.scene.Frame().Run(DT);
    const int slices = slicing->SliceCount();
    EXPECT_GE(slices, 3);
    EXPECT_EQ(carrot->Find("SlicesTarget")->ChildCount(), slices);
    // Slices are numbered from 0, so with 3 slices the leaves must hang on Slice2, the last one.
    EXPECT_NE(carrot->Find("Slice" + std::to_string(slices - 1) + "/Leaves"), nullptr);
    SceneObject* cutter = p.Cutter({10, 0.3f, 10});
    // Kept across both loops, because the first slice may reach its highest point either before or
    // after the final cut.
    float highest = 0;
    // The limit of 300 frames ends the chase if the slicing stalls, and the assertion after the
    // loop then reports it.
    for (int i = 0; i < 300 && slicing->CurrentSliceIndex() < slices; ++i) {
        // the cutter keeps up with the hopping carrot, as a chasing player does
        cutter->GetTransform().SetPosition(carrot->GetTransform().Position() + Vec3{0, 0.3f, 0});
        p.scene.Frame().Run(DT);
        if (PhysicsBody* first = slicing->SliceBody(0)) highest = std::max(highest, first->Position().y);
    }
    ASSERT_EQ(slicing->CurrentSliceIndex(), slices);
    cutter->Destroy();
    for (int i = 0; i < 30 && alive; ++i) {
        p.scene.Frame().Run(DT);
        // Asked again after the frame, since that frame may have been the one that destroyed the
        // carrot.
        if (PhysicsBody* first = alive ? slicing->SliceBody(0) : nullptr)
            highest = std::max(highest, first->Position().y);
    }
    EXPECT_GT(highest, 1.0f) << "the first slice floats up into the air";
    RunFor(p.scene, 3);
    EXPECT_FALSE(alive);
    // The whole carrot counts as one vegetable, however many slices it was cut into.
    EXPECT_EQ(p.level->VegetableCount(), 1);
}

TEST(FieldObjectsScene, TheCrateTemplateBurstsIntoBoardsThatAreGoneTwoSecondsLater) {
    Play p;
    SceneObject* crate =
        p.scene.Instantiate(*p.assets.Template("templates/crate.json")->Prototype, {5, 0, 5}, Quat::Identity());
    p.scene.Frame().Run(DT);
    SceneObject* explosion = crate->Find("Explosion");
    ASSERT_NE(explosion, nullptr);
    EXPECT_FALSE(explosion->ActiveSelf());
    EXPECT_EQ(crate->Layer(), OBSTACLE_LAYER);
    std::vector<PhysicsBody*> boards = All<PhysicsBody>(*explosion);
    ASSERT_GE(boards.size(), 4u);
    // The boards must be free bodies already in the template, so that they can fly as soon as the
    // explosion is switched on.
    for (PhysicsBody* b : boards) EXPECT_FALSE(b->IsKinematic());
    Ref<SceneObject> burst = explosion;
    p.Cutter({5, 0.3f, 5});
    p.scene.Frame().Run(DT);
    RunFor(p.scene, 0.3f);
    ASSERT_TRUE(burst);
    // The burst has been detached from the crate and is now a root of the scene, so it no longer
    // depends on the crate's lifetime.
    EXPECT_EQ(burst->Parent(), nullptr);
    for (PhysicsBody* b : All<PhysicsBody>(*burst)) EXPECT_GT(b->Position().y, 0.8f) << "boards fly up";
    // With the 0.3 seconds already run this makes 2.2 since the burst, just past the two seconds
    // the boards are given.
    RunFor(p.scene, 1.9f);
    EXPECT_FALSE(burst);
}

TEST(FieldObjectsScene, BonusSawsCutOnCirclesThatFitAField) {
    Assets assets;
    SceneObject& saw = *assets.Template("templates/flying_saw.json")->Prototype;
    EXPECT_EQ(saw.Layer(), CUTTER_LAYER);
    EXPECT_NE(saw.FindComponent<Collider>(), nullptr);
    EXPECT_NE(saw.FindComponent<GrassMower>(), nullptr);
    auto* flying = saw.FindComponent<FlyingSaw>();
    ASSERT_NE(flying, nullptr);
    const float radius =
        FlyingSaw::CircleRadius(FieldOf<float>(*flying, "_speed"), FieldOf<float>(*flying, "_angularSpeed"));
    // A radius between 3 and 10 makes a circle 6 to 20 across, which fits on a field about 40
    // deep.
    EXPECT_GT(radius, 3);
    EXPECT_LT(radius, 10);
    // about one turn in its lifetime
    EXPECT_NEAR(FieldOf<float>(*flying, "_lifeTime") * FieldOf<float>(*flying, "_angularSpeed"), 360, 30);
}

TEST(FieldObjectsScene, TheBonusButtonThrowsTheSawsFromTheCharacterAndCostsTwentyFive) {
    Assets assets;
    Scene scene;
    assets.store->LoadScene(scene, std::filesystem::path(MOWFIELD_SOURCE_ASSETS) / "scenes/main.json");
    SceneObject* point = scene.Find("Player/BonusPoint");
    ASSERT_NE(point, nullptr);
    ASSERT_NE(point->FindComponent<SawBonus>(), nullptr);
    SceneObject* buttonObject = scene.Find("HUD/SawBonusButton");
    ASSERT_NE(buttonObject, nullptr);
    auto* rect = buttonObject->FindComponent<UIRect>();
    EXPECT_EQ(rect->AnchorMin, (Vec2{0, 0}));  // bottom left
    auto* button = buttonObject->FindComponent<UIButton>();
    ASSERT_NE(button, nullptr);
    // Two bindings share the click. The single Click below has to both take the price and throw
    // the saws.
    EXPECT_EQ(button->OnClick.Count(), 2);

    LevelManager* level = scene.FindFirstActive<LevelManager>();
    ASSERT_NE(level, nullptr);
    // No frame runs anywhere in this test, so the button's gate, the price and the saws all have
    // to respond within the calls themselves. Starting from 30, a price of 25 leaves the 5 checked
    // after the click.
    level->SetStarsCount(30);
    EXPECT_TRUE(button->Interactable);  // the star channel reached the button's gate
    button->Click();
    EXPECT_EQ(level->StarsCount(), 5);
    EXPECT_EQ(RootsNamed(scene, "FlyingSaw").size(), 3u);
    // One star short of the price, the nearest count at which the gate must close.
    level->SetStarsCount(24);
    EXPECT_FALSE(button->Interactable);
}

}  // namespace
}  // namespace mf
