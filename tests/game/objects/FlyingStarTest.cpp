// Flying stars: each arrival adds exactly one to the star total with its own positive raise, the
// visual spins and the root shrinks on the way, and a star whose sector is switched off before it
// arrives is never counted.
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>

#include "engine/core/Random.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/prefs/PrefsSystem.h"
#include "engine/render/Camera.h"
#include "engine/scene/Scene.h"
#include "engine/ui/UIRect.h"
#include "game/core/GameSession.h"
#include "game/level/LevelManager.h"
#include "game/objects/FlyingStar.h"
#include "game/player/CharacterControll.h"
#include "tests/support/FixedStep.h"
#include "tests/support/game/SectorFixture.h"

namespace mf::test {
namespace {

namespace fs = std::filesystem;

// Builds a small scene with a player, a main camera, a HUD counter and a level of four sectors,
// then releases star copies into it and steps frames until they arrive or are switched off. An
// arrival shows up both in the level's StarsCount() and on the star channel, whose raised values
// StarLog stores in order. Release() and Run() rely on SetUp() having wired the level, run its
// first frame and emptied the log.
class StarLog : public IGameEventListener<int> {
public:
    std::vector<int> values;
    void OnEventRaised(int item) override { values.push_back(item); }
};

class FlyingStars : public ::testing::Test {
protected:
    void SetUp() override {
        Random::Shared().Seed(5);
        // The process id and the test name keep test processes running side by side from sharing
        // one progress.db. The removal below clears leftovers of an earlier run that had the same
        // id.
        dir = fs::temp_directory_path() / ("mowfield-stars-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        scene = std::make_unique<Scene>();
        scene->SetScreen({1280, 720});
        scene->Systems().Add<PrefsSystem>(std::make_unique<Prefs>(dir / "progress.db"));
        scene->Systems().Add<GameSession>().startNewGame = true;
        scene->Systems().Get<PhysicsWorld>();
        scene->CreateObject("Player")->AddComponent<CharacterControll>();
        SceneObject* cam = scene->CreateObject("Camera");
        cam->AddComponent<Camera>()->IsMain = true;
        cam->GetTransform().SetPosition({0, 15, -10});
        cam->GetTransform().SetRotation(Quat::Euler(50, 0, 0));

        SceneObject* canvasObject = scene->CreateObject("HUD");
        canvasObject->AddComponent<Canvas>();
        counter = scene->CreateObject("StarCounter", canvasObject)->AddComponent<UIRect>();
        counter->AnchorMin = counter->AnchorMax = {1, 1};

        SceneObject* o = scene->CreateObject("Level");
        // Switched off while its fields are filled in, so that LevelManager does not start without
        // its prefabs and channels; SetActive(true) and the frame after it come once everything is
        // in place.
        o->SetActive(false);
        level = o->AddComponent<LevelManager>();
        std::vector<std::shared_ptr<ObjectTemplate>> list;
        for (int i = 0; i < 4; ++i) list.push_back(MakeSectorTemplate("Sector" + std::to_string(i)));
        FieldOf<std::vector<std::shared_ptr<ObjectTemplate>>>(*level, "_sectorPrefabsList") = list;
        FieldOf<std::vector<Rgba>>(*level, "_fieldColors") = std::vector<Rgba>{{0.2f, 0.8f, 0.2f, 1}};
        for (const char* name : {"_fieldCompleted", "_vegetableCollect"})
            FieldOf<std::shared_ptr<IntEvent>>(*level, name) = std::make_shared<IntEvent>();
        FieldOf<std::shared_ptr<IntEvent>>(*level, "_starCollect") = stars;
        stars->RegisterListener(&log);
        level->StarCounterUI = counter;
        o->SetActive(true);
        scene->Frame().Run(FRAME_DT);
        // Drops whatever start-up raised, so the tests can compare the whole log.
        log.values.clear();

        // The prototype is made with no scene, so it takes no part in the frames; Release() puts
        // copies of it into the scene.
        star->Prototype = std::make_shared<SceneObject>(nullptr, "Star");
        star->Prototype->AddComponent<PhysicsBody>();
        star->Prototype->AddComponent<BoxCollider>()->SetSize({0.3f, 0.3f, 0.1f});
        star->Prototype->AddComponent<FlyingStar>();
        auto visual = std::make_shared<SceneObject>(nullptr, "Visual");
        // The visual is the star's first child, which the spin check reaches as Child(0).
        star->Prototype->AddChildDetached(visual);
    }
    void TearDown() override {
        // The scene goes before the folder because its PrefsSystem works on the database inside.
        scene.reset();
        fs::remove_all(dir);
    }
    SceneObject* Release(Vec3 at, SceneObject* parent = nullptr) {
        return scene->Instantiate(*star->Prototype, at, Quat::Euler(0, 40, 0), parent);
    }
    void Run(float seconds) {
        // Adding 0.5 before the cut to int rounds to the nearest whole frame, so a quotient of
        // 49.999 gives 50 frames and not 49.
        for (int i = 0; i < static_cast<int>(seconds / FRAME_DT + 0.5f); ++i) scene->Frame().Run(FRAME_DT);
    }

    fs::path dir;
    std::unique_ptr<Scene> scene;
    LevelManager* level = nullptr;
    UIRect* counter = nullptr;
    std::shared_ptr<IntEvent> stars = std::make_shared<IntEvent>();
    StarLog log;
    std::shared_ptr<ObjectTemplate> star = std::make_shared<ObjectTemplate>();
};

TEST_F(FlyingStars, TenStarsAtOnceAddExactlyTenEachWithItsOwnRaise) {
    std::vector<Ref<SceneObject>> released;
    for (int i = 0; i < 10; ++i) released.emplace_back(Release({5.0f + i, 1, 5}));
    scene->Frame().Run(FRAME_DT);
    // This reference is used again 1.5 s later, so star 0 must still be in flight then.
    Transform& visual = released[0]->Child(0)->GetTransform();
    const Quat start = visual.LocalRotation();
    Run(1.5f);
    EXPECT_NE(visual.LocalRotation(), start) << "the visual spins";
    EXPECT_LT(released[0]->GetTransform().LocalScale().x, 1.0f) << "the star shrinks on its way";
    Run(1.5f);
    EXPECT_EQ(level->StarsCount(), 10);
    // The values are running totals, so two arrivals merged into one raise would leave a gap in 1
    // to 10.
    EXPECT_EQ(log.values, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    for (const Ref<SceneObject>& s : released) EXPECT_FALSE(s) << "a counted star is destroyed";
}

TEST_F(FlyingStars, AStarWhoseSectorIsSwitchedOffBeforeItArrivesIsNotCounted) {
    SceneObject* sector = scene->CreateObject("Sector");
    Ref<SceneObject> s = Release({5, 1, 5}, sector);
    // Star 0 of the test above starts from the same spot and is still flying after 1.5 s, so at 1
    // s this one has not arrived.
    Run(1.0f);
    sector->SetActive(false);  // the field is retired to the pool
    // This makes 4 s in all, longer than the ten stars above need to arrive, so a star still
    // flying would have been counted by now.
    Run(3.0f);
    EXPECT_EQ(level->StarsCount(), 0);
    EXPECT_TRUE(log.values.empty());
    EXPECT_TRUE(s) << "the star waits, switched off, with its sector";
}

}  // namespace
}  // namespace mf::test
