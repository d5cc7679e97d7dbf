// The project's physics settings file and how a world takes its settings.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/DataError.h"
#include "engine/physics/PhysicsSettings.h"
#include "engine/physics/PhysicsWorld.h"

namespace mf::test {
namespace {

// Checks physics settings from their defaults to their use in a world. ParsePhysicsSettings takes
// JSON text and a file name that labels its errors, LoadPhysicsSettings takes a path, and
// PhysicsWorld::Install hands the settings to a scene. Bad input comes back as a DataError that
// carries the file and the place inside it.
TEST(PhysicsSettings, DefaultsLetEveryLayerCollideAndRaysSeeTriggers) {
    PhysicsSettings s;
    EXPECT_EQ(s.Gravity, Vec3(0, -9.81f, 0));
    EXPECT_FLOAT_EQ(s.FixedStep, 0.02f);
    EXPECT_TRUE(s.QueriesHitTriggers);
    for (int a = 0; a < PhysicsSettings::LAYER_COUNT; ++a)
        for (int b = 0; b < PhysicsSettings::LAYER_COUNT; ++b) ASSERT_TRUE(s.LayersCollide(a, b)) << a << "," << b;
}

TEST(PhysicsSettings, ReadsEveryKeyAndKeepsTheLayerMatrixSymmetric) {
    // Each key gets a value unlike its default, so a key that was skipped would show.
    PhysicsSettings s = ParsePhysicsSettings(R"({
        "gravity": [0, -20, 1],
        "fixedStep": 0.01,
        "queriesHitTriggers": false,
        "autoSyncTransforms": false,
        "ignoredLayerPairs": [[10, 13], [4, 4]]
    })",
                                             "physics.json");
    EXPECT_EQ(s.Gravity, Vec3(0, -20, 1));
    EXPECT_FLOAT_EQ(s.FixedStep, 0.01f);
    EXPECT_FALSE(s.QueriesHitTriggers);
    EXPECT_FALSE(s.AutoSyncTransforms);
    // The pair is listed one way round and must hold both ways.
    EXPECT_FALSE(s.LayersCollide(10, 13));
    EXPECT_FALSE(s.LayersCollide(13, 10));
    EXPECT_FALSE(s.LayersCollide(4, 4));
    EXPECT_TRUE(s.LayersCollide(4, 5));
    EXPECT_TRUE(s.LayersCollide(10, 10));
}

TEST(PhysicsSettings, BrokenFilesNameTheFileAndThePlace) {
    struct Case {
        const char* json;
        const char* where;
    };
    // Places are paths through keys and array indexes counted from 0, so /ignoredLayerPairs/0/1 is
    // the second layer of the first pair. They are empty where the text as a whole is unusable. An
    // unknown key is refused, so a misspelt one cannot silently leave the default in force.
    // -3.5e38 fits a double but not a float, and 18446744073709551615 would become -1 if cut down
    // to an int.
    const Case cases[] = {
        {R"({"gravity": [0, -9.81]})", "/gravity"},
        {R"({"gravity": [0, "down", 0]})", "/gravity/1"},
        {R"({"fixedStep": 0})", "/fixedStep"},
        {R"({"queriesHitTriggers": 1})", "/queriesHitTriggers"},
        {R"({"ignoredLayerPairs": [[1, 2], [3]]})", "/ignoredLayerPairs/1"},
        {R"({"ignoredLayerPairs": [[1, 32]]})", "/ignoredLayerPairs/0/1"},
        {R"({"ignoredLayerPairs": [[-1, 2]]})", "/ignoredLayerPairs/0/0"},
        {R"({"gravty": [0, -9.81, 0]})", "/gravty"},
        {R"([1, 2])", ""},
        {R"({"gravity": )", ""},
        {R"({"gravity": [0, 1e400, 0]})", ""},  // beyond a double: refused, not an abort
        {R"({"gravity": [0, -3.5e38, 0]})", "/gravity/1"},
        {R"({"fixedStep": 1e-400, "gravity": [0, 1e999, 0]})", ""},
        {R"({"ignoredLayerPairs": [[1, 18446744073709551615]]})", "/ignoredLayerPairs/0/1"},
    };
    for (const Case& c : cases) {
        try {
            ParsePhysicsSettings(c.json, "physics.json");
            ADD_FAILURE() << "accepted " << c.json;
        } catch (const DataError& e) {
            EXPECT_EQ(e.File(), "physics.json") << c.json;
            EXPECT_EQ(e.Where(), c.where) << c.json;
        }
    }
}

TEST(PhysicsSettings, MissingFileIsReportedByName) {
    try {
        LoadPhysicsSettings("/nonexistent/physics.json");
        FAIL() << "a missing file loaded";
    } catch (const DataError& e) {
        EXPECT_EQ(e.File(), "/nonexistent/physics.json");
    }
}

TEST(PhysicsSettings, TheProjectFileLoads) {
    const std::filesystem::path file = std::filesystem::path(MOWFIELD_SOURCE_ASSETS) / "physics.json";
    if (!std::filesystem::exists(file)) GTEST_SKIP() << file << " is not there yet";
    PhysicsSettings s = LoadPhysicsSettings(file);
    // Checks the symmetry and no particular pair, so the project may change its settings freely.
    for (int a = 0; a < PhysicsSettings::LAYER_COUNT; ++a)
        for (int b = 0; b < PhysicsSettings::LAYER_COUNT; ++b) ASSERT_EQ(s.LayersCollide(a, b), s.LayersCollide(b, a));
}

TEST(PhysicsSettings, InstallSetsTheScenesStepAndReconfiguresAnExistingWorld) {
    Scene scene;
    // Asking for the system before Install already makes a world. Install must change that one, so
    // that references taken earlier stay valid.
    PhysicsWorld& lazy = scene.Systems().Get<PhysicsWorld>();
    PhysicsSettings s;
    s.FixedStep = 0.01f;
    s.Gravity = {0, -1, 0};
    s.SetLayerCollision(2, 3, false);
    PhysicsWorld& installed = PhysicsWorld::Install(scene, s);
    EXPECT_EQ(&lazy, &installed);
    EXPECT_FLOAT_EQ(scene.GetTime().FixedFrameTime, 0.01f);
    EXPECT_EQ(installed.Gravity(), Vec3(0, -1, 0));
    EXPECT_FALSE(installed.LayersCollide(3, 2));
}

}  // namespace
}  // namespace mf::test
