// The level manager: saved progress, the counters, the chain of fields and field completion.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <set>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/prefs/PrefsSystem.h"
#include "engine/scene/Scene.h"
#include "game/core/GameSession.h"
#include "game/field/FieldData.h"
#include "game/field/LODHandler.h"
#include "game/level/LevelManager.h"
#include "game/player/CharacterControll.h"
#include "tests/support/LogCapture.h"
#include "tests/support/game/BladeFingerprint.h"
#include "tests/support/game/SectorFixture.h"

namespace mf::test {
namespace {

namespace fs = std::filesystem;

// Records each raised value in order, so a test can compare the whole sequence and notice a raise
// that is missing, doubled or out of order. It keeps its values until a test clears them.
class ChannelLog : public IGameEventListener<int> {
public:
    std::vector<int> values;
    void OnEventRaised(int item) override { values.push_back(item); }
};

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

const std::vector<Rgba> COLOURS = {
    {0.1f, 0.9f, 0.1f, 1}, {0.2f, 0.8f, 0.2f, 1}, {0.3f, 0.7f, 0.3f, 1}, {0.4f, 0.6f, 0.4f, 1}, {0.5f, 0.5f, 0.5f, 1}};

// Runs a level manager against a real store in a directory of its own. Store writes the earlier
// progress, Start builds the level and runs one frame, and the helpers then mow and walk. A test
// that starts again resets the scene first, so that the old store is closed.
class LevelFlow : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("mowfield-level-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        // The scene goes first because its PrefsSystem still holds the store inside this
        // directory.
        scene.reset();
        fs::remove_all(dir);
    }

    // Stored progress as a previous run would have left it.
    void Store(std::initializer_list<std::pair<const char*, int>> values) {
        // This store is gone again when the function returns, so Start opens the file afresh. Keys
        // that are not named keep their values, so a second call can overwrite a single one.
        Prefs p(dir / "progress.db");
        for (auto& [k, v] : values) p.SetInt(k, v);
        p.Commit();
    }
    // Commits the running store, then reads the file through a second one, so the answer is what
    // has reached the disk. The default fallback of -99 differs from the expected values, so a key
    // that was never written fails the comparison. Needs a live scene, since prefs points into it.
    int Stored(const char* key, int fallback = -99) {
        prefs->Store().Commit();
        Prefs p(dir / "progress.db");
        return p.GetInt(key, fallback);
    }

    // Builds the level (inactive), lets the test adjust it, then runs the first frame.
    LevelManager* Start(int templates = 4, bool newGameFlag = false,
                        const std::function<void(LevelManager&)>& adjust = nullptr) {
        scene = std::make_unique<Scene>();
        prefs = &scene->Systems().Add<PrefsSystem>(std::make_unique<Prefs>(dir / "progress.db"));
        scene->Systems().Add<GameSession>().startNewGame = newGameFlag;
        SceneObject* player = scene->CreateObject("Player");
        character = player->AddComponent<CharacterControll>();
        player->GetTransform().SetPosition({4, 0, 20});
        SceneObject* o = scene->CreateObject("Level");
        // The object stays inactive until the private fields, the channels and the adjust
        // callback's changes are in place, so the level's first active frame already works with
        // them.
        o->SetActive(false);
        level = o->AddComponent<LevelManager>();
        std::vector<std::shared_ptr<ObjectTemplate>> list;
        for (int i = 0; i < templates; ++i) list.push_back(MakeSectorTemplate("Sector" + std::to_string(i)));
        FieldOf<std::vector<std::shared_ptr<ObjectTemplate>>>(*level, "_sectorPrefabsList") = list;
        FieldOf<std::vector<Rgba>>(*level, "_fieldColors") = COLOURS;
        // Each start gets three new channels, but the logs belong to the fixture and carry on from
        // one start to the next.
        for (auto [name, channel] :
             {std::pair{"_fieldCompleted", &completed}, {"_starCollect", &stars}, {"_vegetableCollect", &vegetables}}) {
            *channel = std::make_shared<IntEvent>();
            FieldOf<std::shared_ptr<IntEvent>>(*level, name) = *channel;
        }
        // Listening begins before the object is activated; otherwise the raises made during the
        // start would be missed.
        completed->RegisterListener(&completedLog);
        stars->RegisterListener(&starsLog);
        vegetables->RegisterListener(&vegetablesLog);
        if (adjust) adjust(*level);
        o->SetActive(true);
        scene->Frame().Run(DT);
        return level;
    }

    // Retired fields keep their place in Fields(), so an index goes on naming the same field after
    // the chain has moved on.
    GrassGenerator& FieldAt(int i) { return *level->Fields()[i]; }
    SceneObject& RootOf(GrassGenerator& g) { return *g.GetObject().Parent(); }
    // Which grass mesh a field shows: 0 full, 1 reduced.
    int ShownLod(GrassGenerator& g) {
        return g.GetObject().FindComponent<MeshFilter>()->Geometry->Name == "LOD0" ? 0 : 1;
    }
    // Leaves `count` blades standing on the current field.
    void LeaveStanding(int count) {
        // The alpha of a cell decides whether its blade stands. The colours are written directly,
        // so BladesChanged must follow to report it. InitialGrassCount stays as it was, so the
        // share left follows from count.
        auto& colors = level->CurrentField()->Params.grassColors;
        for (size_t i = 0; i < colors.size(); ++i) colors[i].a = static_cast<int>(i) < count ? 1.0f : 0.0f;
        level->CurrentField()->Params.BladesChanged();
    }
    // Mows the current field completely and lets the level manager notice.
    void MowCurrentField() {
        // One frame is enough when nothing stands, and the next field is then the current one, so
        // calling this twice completes two fields.
        LeaveStanding(0);
        scene->Frame().Run(DT);
    }
    void WalkInto(GrassGenerator& g, float past = 2.0f) {
        // The default of 2 lies past the one unit at which the door closes; a test passes 0.5 to
        // stop short of it.
        Vec3 p = RootOf(g).GetTransform().Position();
        character->GetTransform().SetPosition({p.x + past, 0, 20});
        scene->Frame().Run(DT);
    }

    static constexpr float DT = 1.0f / 60.0f;
    fs::path dir;
    std::unique_ptr<Scene> scene;
    // These three point into the scene and dangle after scene.reset() until Start sets them again.
    PrefsSystem* prefs = nullptr;
    LevelManager* level = nullptr;
    CharacterControll* character = nullptr;
    std::shared_ptr<IntEvent> completed, stars, vegetables;
    ChannelLog completedLog, starsLog, vegetablesLog;
};

TEST_F(LevelFlow, FirstLaunchStartsANewGame) {
    Start();
    // Level() counts from 1 while the store holds the number of completed levels, so a stored 0 is
    // level 1.
    EXPECT_EQ(level->Level(), 1);
    EXPECT_EQ(Stored("Level"), 0);
    EXPECT_EQ(Stored("Stars"), 0);
    EXPECT_EQ(Stored("Vegetables"), 0);
    EXPECT_EQ(Stored("IsFirstBooster"), 1);
    EXPECT_EQ(Stored("Version"), 1003);  // a fresh store is of this format from its first save
    EXPECT_EQ(starsLog.values, std::vector<int>{0});
    EXPECT_EQ(vegetablesLog.values, std::vector<int>{0});
    EXPECT_TRUE(level->IsFirstBooster);
    EXPECT_EQ(level->Character.Get(), character);
    ASSERT_NE(level->ClearTexture, nullptr);
    EXPECT_EQ(level->ClearTexture->Width(), 128);
    // An 8-bit channel cannot hold 0.5 exactly: 127/255 and 128/255 are both about 0.002 off,
    // which the tolerance allows.
    EXPECT_NEAR(level->ClearTexture->GetPixel(77, 3).g, 0.5f, 0.003f);
}

TEST_F(LevelFlow, StoredProgressIsRestoredOnlyFromTheCurrentFormat) {
    struct Case {
        const char* what;
        int version;
        bool newGameFlag;
        int expectedLevel;
        std::vector<int> expectedStarRaises;
    };
    // The stored level 7 comes back as level 8. Restored stars are raised negated, so 12 arrives
    // as -12, while a new game raises a plain 0.
    const Case cases[] = {
        {"current format", 1003, false, 8, {-12}},
        {"older format", 1002, false, 1, {0}},
        {"new game asked for", 1003, true, 1, {0}},
    };
    for (const Case& c : cases) {
        starsLog.values.clear();
        Store({{"Version", c.version}, {"Level", 7}, {"Stars", 12}, {"Vegetables", 3}, {"IsFirstBooster", 0}});
        Start(4, c.newGameFlag);
        EXPECT_EQ(level->Level(), c.expectedLevel) << c.what;
        EXPECT_EQ(starsLog.values, c.expectedStarRaises) << c.what;
        bool restored = c.expectedLevel == 8;
        EXPECT_EQ(level->StarsCount(), restored ? 12 : 0) << c.what;
        EXPECT_EQ(level->VegetableCount(), restored ? 3 : 0) << c.what;
        EXPECT_EQ(level->IsFirstBooster, !restored) << c.what;
        scene.reset();
    }
}

TEST_F(LevelFlow, StoredValuesOutOfRangeAreBroughtIntoRangeWithAWarning) {
    struct Case {
        const char* key;
        int stored;
        int expectedLevel, expectedStars;
    };
    // Both values are held between 0 and 1'000'000'000. A level of INT_MAX becomes 1'000'000'000
    // and shows as 1'000'000'001; -1 is the edge where adding one would give level 0. The key that
    // is not under test keeps its 7 or 12.
    const Case cases[] = {
        {"Level", -5, 1, 12},
        {"Level", -1, 1, 12},
        {"Level", -12, 1, 12},
        {"Level", INT_MAX, 1'000'000'001, 12},
        {"Stars", INT_MIN, 8, 0},
        {"Stars", -2, 8, 0},
        {"Stars", INT_MAX, 8, 1'000'000'000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + std::to_string(c.stored));
        Store({{"Version", 1003}, {"Level", 7}, {"Stars", 12}});
        Store({{c.key, c.stored}});
        LogCapture log;
        Start(4);
        EXPECT_EQ(level->Level(), c.expectedLevel);
        EXPECT_EQ(level->StarsCount(), c.expectedStars);
        EXPECT_EQ(level->Fields().size(), 5u);
        const std::string text = log.Text();
        EXPECT_TRUE(Contains(text, "[warning]")) << text;
        EXPECT_TRUE(Contains(text, "'" + std::string(c.key) + "'")) << text;
        EXPECT_TRUE(Contains(text, std::to_string(c.stored))) << text;
        // the saved level keeps the chain's template and colour in range, and completing still counts up
        MowCurrentField();
        // From the upper limit the level goes on to 1'000'000'002 and the store to 1'000'000'001,
        // so counting continues past the limit and is still well below INT_MAX.
        EXPECT_EQ(level->Level(), c.expectedLevel + 1);
        EXPECT_EQ(Stored("Level"), c.expectedLevel);
        scene.reset();
    }
}

TEST_F(LevelFlow, ProgressOfAnotherFormatIsCopiedAsideBeforeTheNewGame) {
    Store({{"Version", 1002}, {"Level", 7}, {"Stars", 12}});
    LogCapture log;
    Start(4);
    EXPECT_EQ(level->Level(), 1);
    EXPECT_EQ(Stored("Level"), 0);
    std::vector<fs::path> copies;
    for (const auto& entry : fs::directory_iterator(dir))
        if (Contains(entry.path().filename().string(), "progress.db.v1002-")) copies.push_back(entry.path());
    ASSERT_EQ(copies.size(), 1u);
    {
        Prefs copy(copies[0]);
        EXPECT_EQ(copy.GetInt("Level"), 7);
        EXPECT_EQ(copy.GetInt("Stars"), 12);
        EXPECT_EQ(copy.GetInt("Version"), 1002);
    }
    EXPECT_TRUE(Contains(log.Text(), "[warning]")) << log.Text();
    EXPECT_TRUE(Contains(log.Text(), copies[0].string())) << log.Text();

    // a first launch has nothing to keep
    scene.reset();
    fs::remove_all(dir);
    fs::create_directories(dir);
    Start(4);
    for (const auto& entry : fs::directory_iterator(dir))
        EXPECT_FALSE(Contains(entry.path().filename().string(), ".v0-")) << entry.path();
}

TEST_F(LevelFlow, StartsOnAStoreWithoutProgressNeverTakeItForAnotherFormat) {
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, int>> stored;
    };
    // None of these stores has a Version key. The third also holds the values of a new game at
    // level 0, so the mere presence of progress keys must not count as another format.
    const Case cases[] = {
        {"an empty store", {}},
        {"only the settings of a first start", {{"SoundOn", 0}, {"AdsConsent", 1}, {"StatsConsent", 0}}},
        {"a first start's new game without its format",
         {{"Level", 0}, {"Stars", 0}, {"Vegetables", 0}, {"IsFirstBooster", 1}, {"Volume", 40}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir);
        fs::create_directories(dir);
        {
            Prefs p(dir / "progress.db");
            for (auto& [k, v] : c.stored) p.SetInt(k, v);
        }
        LogCapture log;
        for (int start = 0; start < 3; ++start) {
            Start(4);
            EXPECT_EQ(level->Level(), 1);
            scene.reset();
        }
        EXPECT_FALSE(Contains(log.Text(), "format")) << log.Text();
        for (const auto& entry : fs::directory_iterator(dir))
            EXPECT_FALSE(Contains(entry.path().filename().string(), "progress.db.v")) << entry.path();
        Prefs p(dir / "progress.db");
        EXPECT_EQ(p.GetInt("Version"), 1003);
        for (auto& [k, v] : c.stored) EXPECT_EQ(p.GetInt(k), v) << k;
    }
}

TEST_F(LevelFlow, CountersTakeTheSignConventionOfTheirChannels) {
    Start();
    starsLog.values.clear();
    // The raise carries the argument with its sign, while the count keeps its magnitude: -3 is
    // raised as -3 and counted as 3.
    level->SetStarsCount(-3);
    EXPECT_EQ(level->StarsCount(), 3);
    level->SetStarsCount(10);
    level->OnSawBonus(5);
    EXPECT_EQ(level->StarsCount(), 15);
    level->SetVegetableCount(0);
    EXPECT_EQ(starsLog.values, (std::vector<int>{-3, 10, 15}));
    // The first 0 comes from the start, as this log was not cleared; the second shows that setting
    // an unchanged value still raises.
    EXPECT_EQ(vegetablesLog.values, (std::vector<int>{0, 0}));
}

TEST_F(LevelFlow, TenSectorsFiveInTheChainFiveSpareAbove) {
    Start(4);
    ASSERT_EQ(level->Fields().size(), 5u);
    ASSERT_EQ(level->FieldsPool().size(), 5u);
    const char* chain[] = {"Sector0", "Sector1", "Sector2", "Sector3", "Sector0"};
    // Templates are dealt in turn across both lists. Spare i is sector 5 + i, so the first takes
    // template 5 % 4 = 1 and the last 9 % 4 = 1.
    const char* spares[] = {"Sector1", "Sector2", "Sector3", "Sector0", "Sector1"};
    for (int i = 0; i < 5; ++i) {
        SceneObject& root = RootOf(FieldAt(i));
        EXPECT_EQ(root.Name(), chain[i]);
        EXPECT_EQ(root.GetTransform().Position(), (Vec3{44.0f * i, 0, 0}));
        EXPECT_TRUE(root.ActiveInHierarchy());
        EXPECT_EQ(ShownLod(FieldAt(i)), i <= 1 ? 0 : 1) << i;
        SceneObject& spare = RootOf(*level->FieldsPool()[i]);
        EXPECT_EQ(spare.Name(), spares[i]);
        EXPECT_FLOAT_EQ(spare.GetTransform().Position().y, 100);
        EXPECT_FALSE(spare.ActiveInHierarchy());
    }
    // the start field's entry border stands behind the player; the others are closed at home
    EXPECT_FLOAT_EQ(FieldAt(0).Borders[0]->GetTransform().Position().x, -1 - 7.1f);
    EXPECT_FLOAT_EQ(FieldAt(1).Borders[0]->GetTransform().Position().x, 44 - 1);
    EXPECT_TRUE(FieldAt(0).FieldCamera->GetObject().ActiveSelf());
    EXPECT_FALSE(FieldAt(1).FieldCamera->GetObject().ActiveSelf());
}

// The ten fields of a seeded start grow the blades they grew in a build known to be right, and leave
// the shared generator where it left it: the chain and the spares, in order.
TEST_F(LevelFlow, ASeededStartGrowsTheSameTenFieldsAsItAlwaysHas) {
    Random::Shared().Seed(7);
    Start(4);
    BladeFingerprint f;
    for (const Ref<GrassGenerator>& g : level->Fields()) f.Add(*g);
    for (const Ref<GrassGenerator>& g : level->FieldsPool()) f.Add(*g);
    EXPECT_EQ(f.Value(), 15156701328756818107u);
    // The next number drawn depends on how many were drawn before, so this fails on an extra or
    // missing draw even if the blades came out the same.
    EXPECT_EQ(Random::Shared().Range(0, 1 << 30), 1057035071);
}

TEST_F(LevelFlow, AContinuedRunStartsWithTheTemplateOfItsLevel) {
    Store({{"Version", 1003}, {"Level", 5}});
    Start(4);
    // Saved level 5 with four templates gives 5 % 4 = 1.
    EXPECT_EQ(RootOf(FieldAt(0)).Name(), "Sector1");
}

// Colour of each chain field: an index into COLOURS, or -1 for a colour texture.
std::vector<int> ChainColours(LevelManager& level) {
    std::vector<int> out;
    for (const auto& g : level.Fields()) {
        Rgba c = g->Field->Params.grassColors[64 * 128 + 64];
        int found = -1;
        for (size_t k = 0; k < COLOURS.size(); ++k)
            if (Approximately(c.r, COLOURS[k].r) && Approximately(c.g, COLOURS[k].g)) found = static_cast<int>(k);
        out.push_back(found);
    }
    return out;
}

TEST_F(LevelFlow, EveryThirdLevelShowsAColourTexture) {
    struct Case {
        int savedLevel;
        bool illustrationsOnly;
        std::vector<int> colours;  // levels savedLevel + 1 .. + 5
    };
    // A level divisible by 3 shows a texture and takes no colour; the others go through COLOURS in
    // turn, wrapping after five. Level 7 has six levels before it, two of them textured, so it
    // takes colour 4; level 8 takes 5 % 5 = 0.
    const Case cases[] = {
        {0, false, {0, 1, -1, 2, 3}},   // levels 1..5
        {4, false, {3, -1, 4, 0, -1}},  // levels 5..9
        {0, true, {-1, -1, -1, -1, -1}},
    };
    for (const Case& c : cases) {
        Store({{"Version", 1003}, {"Level", c.savedLevel}});
        Start(4, false, [&](LevelManager& l) { FieldOf<bool>(l, "_isIllustrationsOnly") = c.illustrationsOnly; });
        EXPECT_EQ(ChainColours(*level), c.colours) << "saved level " << c.savedLevel;
        if (c.illustrationsOnly) {
            EXPECT_EQ(level->ColorIndex(), 0);
        }
        scene.reset();
    }
}

TEST_F(LevelFlow, ANearlyMowedFieldIsClearedThenCompleted) {
    Start();
    // Makes 4 standing blades a share of 4 / 100 = 0.04, small enough for the field to be cleared.
    level->CurrentField()->InitialGrassCount = 100;
    LeaveStanding(4);
    scene->Frame().Run(DT);
    // The first frame measures the share and clears the rest but does not complete the field;
    // completion follows in the second frame, once nothing stands.
    EXPECT_FLOAT_EQ(level->CurrentField()->GrassLeft, 0.04f);
    EXPECT_TRUE(completedLog.values.empty());
    GrassGenerator& first = FieldAt(0);
    scene->Frame().Run(DT);
    EXPECT_EQ(completedLog.values, std::vector<int>{1});
    EXPECT_EQ(level->CurrentFieldIndex, 1);
    EXPECT_EQ(level->Level(), 2);
    EXPECT_EQ(Stored("Level"), 1);
    EXPECT_EQ(Stored("Version"), 1003);
    EXPECT_FALSE(first.FieldCamera->GetObject().ActiveSelf());
    EXPECT_FALSE(first.Borders[1]->GetObject().ActiveSelf());
    EXPECT_FALSE(FieldAt(1).Borders[0]->GetObject().ActiveSelf());  // the way in is open
    EXPECT_TRUE(FieldAt(1).FieldCamera->GetObject().ActiveSelf());
    EXPECT_EQ(ShownLod(FieldAt(2)), 0);
}

TEST_F(LevelFlow, FieldWithoutGrassCompletesAtOnce) {
    Start(4, false, nullptr);
    // With no blades to begin with, the share left would be 0 / 0; the field still completes in
    // one frame and is raised once.
    level->CurrentField()->InitialGrassCount = 0;
    LeaveStanding(0);
    scene->Frame().Run(DT);
    EXPECT_EQ(completedLog.values, std::vector<int>{1});
}

TEST_F(LevelFlow, TheDoorClosesBehindThePlayerAndTheChainMovesOn) {
    Start();
    MowCurrentField();
    EXPECT_EQ(level->Fields().size(), 5u);
    WalkInto(FieldAt(1), 0.5f);  // not yet a whole unit in
    EXPECT_FALSE(FieldAt(1).Borders[0]->GetObject().ActiveSelf());
    WalkInto(FieldAt(1));
    EXPECT_TRUE(FieldAt(1).Borders[0]->GetObject().ActiveSelf());
    // A closed door stands 7.1 units behind its home at x = 43, so at 35.9, just as the start
    // field's entry border does.
    EXPECT_FLOAT_EQ(FieldAt(1).Borders[0]->GetTransform().Position().x, 44 - 1 - 7.1f);
    EXPECT_EQ(level->Fields().size(), 5u);  // nothing two places back yet

    GrassGenerator& first = FieldAt(0);
    MowCurrentField();
    WalkInto(FieldAt(2));
    // Closing the door of field 2 retires field 0, two places back, and appends one field. The
    // retired one keeps its entry, so the list grows to 6.
    ASSERT_EQ(level->Fields().size(), 6u);
    EXPECT_FLOAT_EQ(RootOf(first).GetTransform().Position().y, 100);
    EXPECT_FALSE(RootOf(first).ActiveSelf());
    EXPECT_EQ(level->FieldsPool().size(), 5u);
    EXPECT_EQ(level->FieldsPool().back().Get(), &first);
    EXPECT_EQ(ShownLod(first), 1);
    // the new far field came from the spares, placed at the end of the chain and regrown
    GrassGenerator& appended = FieldAt(5);
    EXPECT_EQ(RootOf(appended).GetTransform().Position(), (Vec3{44.0f * 5, 0, 0}));
    EXPECT_TRUE(RootOf(appended).ActiveSelf());
    EXPECT_FLOAT_EQ(appended.Borders[0]->GetTransform().Position().x, 44 * 5 - 1);
}

TEST_F(LevelFlow, TwoCompletionsBeforeTheDoorClosesKeepTheChainWhole) {
    Start();
    MowCurrentField();
    MowCurrentField();  // field 1 is mowed before the player even walked in
    EXPECT_EQ(completedLog.values, (std::vector<int>{1, 2}));
    EXPECT_EQ(level->CurrentFieldIndex, 2);
    // The player lands in field 2 at x = 90 without a frame spent inside field 1, so this one
    // frame has to close both doors.
    WalkInto(FieldAt(2));
    // every door opened on the way is closed once, and each completed field is retired once
    for (int i : {1, 2}) {
        EXPECT_TRUE(FieldAt(i).Borders[0]->GetObject().ActiveSelf()) << i;
        EXPECT_FLOAT_EQ(FieldAt(i).Borders[0]->GetTransform().Position().x, 44 * i - 1 - 7.1f) << i;
    }
    // Field 0 alone lies two places behind the current field, so a single field has been appended.
    EXPECT_EQ(level->Fields().size(), 6u);
    EXPECT_EQ(level->FieldsPool().size(), 5u);
    std::set<const GrassGenerator*> pooled;
    for (const auto& g : level->FieldsPool()) pooled.insert(g.Get());
    EXPECT_EQ(pooled.size(), 5u);  // no generator twice
}

}  // namespace
}  // namespace mf::test
