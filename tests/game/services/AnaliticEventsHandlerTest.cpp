// The level-events handler over a real level manager and a real analytics client talking to a test
// collector on 127.0.0.1: what is reported at start-up and on each completed level, that every group of
// reports is sent on its own, and that nothing is reported without the player's consent.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>

#include "engine/prefs/PrefsSystem.h"
#include "engine/scene/Scene.h"
#include "engine/sdk/analytics/AnalyticsSystem.h"
#include "game/core/GameEvent.h"
#include "game/core/GameSession.h"
#include "game/level/LevelManager.h"
#include "game/player/CharacterControll.h"
#include "game/services/AnaliticEventsHandler.h"
#include "tests/support/TestCollector.h"
#include "tests/support/game/SectorFixture.h"

namespace mf::test {
namespace {

namespace fs = std::filesystem;

// Forwards the field-completed channel to the handler, as the scene's listener does.
class ToHandler : public IGameEventListener<int> {
public:
    AnaliticEventsHandler* handler = nullptr;
    void OnEventRaised(int level) override { handler->OnLevelComplete(level); }
};

class AnaliticEventsHandlerTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string folder = (fs::temp_directory_path() / "mowfield-level-events-XXXXXX").string();
        ASSERT_NE(mkdtemp(folder.data()), nullptr);
        dir = folder;
        ASSERT_TRUE(collector.Up());
    }
    void TearDown() override {
        if (completed) completed->UnregisterListener(&forward);
        scene.reset();
        for (const std::string& p : collector.Problems()) ADD_FAILURE() << "collector: " << p;
        fs::remove_all(dir);
    }

    // Stored progress and settings as an earlier run left them.
    void Store(std::initializer_list<std::pair<const char*, int>> values) {
        Prefs p(dir / "progress.db");
        for (auto& [k, v] : values) p.SetInt(k, v);
        p.Commit();
    }

    // The level, its completion channel and the handler, then the first frame (everything starts).
    void Start() {
        scene = std::make_unique<Scene>();
        scene->Systems().Add<PrefsSystem>(std::make_unique<Prefs>(dir / "progress.db"));
        scene->Systems().Add<GameSession>();
        AnalyticsConfig config;
        config.QueuePath = dir / "analytics.db";
        config.Endpoint = collector.Endpoint();
        config.WriteKey = "test-write-key-0123456789";
        client = &scene->Systems().Add<AnalyticsSystem>(std::make_unique<AnalyticsClient>(config)).Client();

        SceneObject* player = scene->CreateObject("Player");
        player->AddComponent<CharacterControll>();
        player->GetTransform().SetPosition({4, 0, 20});
        SceneObject* o = scene->CreateObject("Level");
        o->SetActive(false);
        level = o->AddComponent<LevelManager>();
        std::vector<std::shared_ptr<ObjectTemplate>> list;
        for (int i = 0; i < 4; ++i) list.push_back(MakeSectorTemplate("Sector" + std::to_string(i)));
        FieldOf<std::vector<std::shared_ptr<ObjectTemplate>>>(*level, "_sectorPrefabsList") = list;
        FieldOf<std::vector<Rgba>>(*level, "_fieldColors") =
            std::vector<Rgba>{{0.1f, 0.9f, 0.1f, 1}, {0.3f, 0.7f, 0.3f, 1}};
        completed = std::make_shared<IntEvent>();
        FieldOf<std::shared_ptr<IntEvent>>(*level, "_fieldCompleted") = completed;
        o->SetActive(true);

        forward.handler = scene->CreateObject("AnaliticEvents")->AddComponent<AnaliticEventsHandler>();
        completed->RegisterListener(&forward);
        scene->Frame().Run(DT);
    }

    // Mows the current field bare; the level manager completes it within two frames, its save
    // commits at the end of that frame and the report follows in the next.
    void CompleteLevel() {
        const int before = level->Level();
        for (auto& c : level->CurrentField()->Params.grassColors) c.a = 0;
        level->CurrentField()->Params.BladesChanged();
        for (int i = 0; i < 3 && level->Level() == before; ++i) scene->Frame().Run(DT);
        ASSERT_EQ(level->Level(), before + 1);
        scene->Frame().Run(DT);
    }

    // "<event> <level_number>" for everything the collector accepted, in arrival order.
    std::vector<std::string> Received() const {
        std::vector<std::string> out;
        for (const CollectedEvent& e : collector.Events()) {
            EXPECT_TRUE(e.properties["level_number"].is_number_integer()) << e.properties.dump();
            EXPECT_EQ(e.properties.size(), 1u) << e.properties.dump();
            out.push_back(e.event + " " + e.properties["level_number"].dump());
        }
        return out;
    }
    // Waits (bounded) for `count` events to have arrived and the queue to be empty.
    bool Arrived(size_t count) {
        return WaitUntil([&] { return collector.EventCount() >= count && client->Queued() == 0; });
    }

    static constexpr float DT = 1.0f / 60.0f;
    fs::path dir;
    TestCollector collector{"test-write-key-0123456789"};
    std::unique_ptr<Scene> scene;
    AnalyticsClient* client = nullptr;
    LevelManager* level = nullptr;
    std::shared_ptr<IntEvent> completed;
    ToHandler forward;
};

TEST_F(AnaliticEventsHandlerTest, ANewPlayerStartsAtOneAndEachCompletionSendsItsOwnPair) {
    Store({{"StatsConsent", 1}});
    Start();
    // Each group goes out at once: the periodic send is 30 s away, so only the handler's send explains it.
    ASSERT_TRUE(Arrived(1));
    EXPECT_EQ(Received(), (std::vector<std::string>{"level_start 1"}));
    EXPECT_EQ(collector.AcceptedBatches(), 1);

    for (int done = 1; done <= 3; ++done) {
        CompleteLevel();
        ASSERT_TRUE(Arrived(1 + 2 * done));
        EXPECT_EQ(collector.AcceptedBatches(), 1 + done) << "completion " << done << " was not sent on its own";
    }
    EXPECT_EQ(Received(),
              (std::vector<std::string>{"level_start 1", "level_finish 1", "level_start 2", "level_finish 2",
                                        "level_start 3", "level_finish 3", "level_start 4"}));
}

TEST_F(AnaliticEventsHandlerTest, ARestartAfterLevelSevenStartsAtEight) {
    Store({{"Version", 1003}, {"Level", 7}, {"StatsConsent", 1}});
    Start();
    ASSERT_EQ(level->Level(), 8);
    ASSERT_TRUE(Arrived(1));
    CompleteLevel();
    ASSERT_TRUE(Arrived(3));
    EXPECT_EQ(Received(), (std::vector<std::string>{"level_start 8", "level_finish 8", "level_start 9"}));
}

TEST_F(AnaliticEventsHandlerTest, NothingIsReportedUntilThePlayerSaysYesAndANoEmptiesTheQueue) {
    Start();  // never asked: no StatsConsent stored
    CompleteLevel();
    EXPECT_EQ(client->Queued(), 0u);
    EXPECT_EQ(client->Stats().Reported, 0u);

    // The player says yes during play: the next completion is reported.
    scene->Systems().Find<PrefsSystem>()->Store().SetInt("StatsConsent", 1);
    CompleteLevel();
    ASSERT_TRUE(Arrived(2));
    EXPECT_EQ(Received(), (std::vector<std::string>{"level_finish 2", "level_start 3"}));

    // Then no, while the collector is away and events wait: they are dropped, not sent later.
    collector.Down();
    CompleteLevel();
    ASSERT_EQ(client->Queued(), 2u);
    scene->Systems().Find<PrefsSystem>()->Store().SetInt("StatsConsent", 0);
    CompleteLevel();
    EXPECT_EQ(client->Queued(), 0u);
    EXPECT_EQ(client->Consent(), AnalyticsConsent::Refused);
}

TEST_F(AnaliticEventsHandlerTest, ACompletionIsReportedOnlyOnceItsSaveIsOnDisk) {
    Store({{"StatsConsent", 1}});
    Start();
    ASSERT_TRUE(Arrived(1));
    // Another program holds the save's write lock: the completion's save cannot commit.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((dir / "progress.db").c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    CompleteLevel();
    for (int i = 0; i < 30; ++i) scene->Frame().Run(DT);
    EXPECT_EQ(client->Stats().Reported, 1u) << "a finish was reported before its level was saved";
    Prefs& store = scene->Systems().Find<PrefsSystem>()->Store();
    EXPECT_TRUE(store.IsPending("Level"));

    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // However slowly the frames above ran, the retry is due five minutes on (the longest pause).
    store.CommitWhenDue(Prefs::Clock::now() + std::chrono::minutes(5));
    ASSERT_TRUE(WaitUntil([&] {
        scene->Frame().Run(DT);
        return client->Stats().Reported == 3u;
    }));
    EXPECT_FALSE(store.HasPendingWrites());
    ASSERT_TRUE(Arrived(3));
    EXPECT_EQ(Received(), (std::vector<std::string>{"level_start 1", "level_finish 1", "level_start 2"}));
}

TEST_F(AnaliticEventsHandlerTest, WithoutAnAnalyticsClientTheHandlerDoesNothing) {
    Store({{"StatsConsent", 1}});
    scene = std::make_unique<Scene>();
    scene->Systems().Add<PrefsSystem>(std::make_unique<Prefs>(dir / "progress.db"));
    auto* handler = scene->CreateObject("AnaliticEvents")->AddComponent<AnaliticEventsHandler>();
    scene->Frame().Run(DT);
    handler->OnLevelComplete(3);
    EXPECT_EQ(collector.Requests(), 0);
}

}  // namespace
}  // namespace mf::test
