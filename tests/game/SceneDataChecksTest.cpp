// Components that cannot work without a part of their scene data say so when the file loads: the
// object's path, the component and what is missing. The load fails whole; nothing crashes later.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/data/AssetStore.h"
#include "engine/scene/Scene.h"
#include "game/GameTypes.h"

namespace mf::test {
namespace {

namespace fs = std::filesystem;

// Gives each test an assets folder of its own under the system's temp directory, made in SetUp and
// removed in TearDown. LoadError writes one scene text into it, loads that and turns the outcome
// into a string, so a case needs only a scene and the words its error must hold.
class SceneDataChecks : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterGameTypes();
        // Process id and test name together keep test processes that run side by side out of each
        // other's folders.
        root = fs::temp_directory_path() / ("mowfield-checks-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that died before TearDown may have left a folder of this name, if the process id
        // comes round again; its files must not reach this test.
        fs::remove_all(root);
        fs::create_directories(root / "assets");
    }
    void TearDown() override { fs::remove_all(root); }

    // Returns "loaded" or the text of the DataError. An exception of another type is not caught
    // here and fails the test.
    std::string LoadError(const std::string& sceneText) {
        fs::path p = root / "assets" / "scenes" / "s.json";
        fs::create_directories(p.parent_path());
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before the store opens it.
        std::ofstream(p) << sceneText;
        // Store and scene are new for each call: s.json is rewritten under the same path, and
        // nothing from the previous case may carry over.
        AssetStore store(root / "assets");
        Scene scene;
        try {
            store.LoadScene(scene, "scenes/s.json");
        } catch (const DataError& e) {
            // Checked after the throw, while the scene still exists. EXPECT rather than ASSERT, so
            // the message is still returned and compared.
            EXPECT_EQ(scene.RootCount(), 0) << "a failed load left objects behind";
            return e.what();
        }
        return "loaded";
    }

    fs::path root;
};

TEST_F(SceneDataChecks, AComponentMissingWhatItNeedsFailsTheLoadNamingTheObject) {
    struct Case {
        const char* what;
        const char* scene;
        std::vector<std::string> mustMention;  // empty: the scene loads
    };
    // The first scene is the control. The next two each take one part out of that kind of
    // obstacle, so their failure comes from the missing part and not from the way the scene is
    // written.
    const Case cases[] = {
        {"a whole obstacle",
         R"({"objects": [{"name": "Row", "children": [{"name": "Fence", "components": [
             {"type": "BoxCollider"}, {"type": "CutInteruction"}],
             "children": [{"name": "Board", "components": [{"type": "PhysicsBody"}]}]}]}]})",
         {}},
        {"an obstacle without its loose part",
         R"({"objects": [{"name": "Row", "children": [{"name": "Fence", "components": [
             {"type": "BoxCollider"}, {"type": "CutInteruction"}], "children": [{"name": "Board"}]}]}]})",
         {"scenes/s.json", "'Row/Fence'", "CutInteruction", "PhysicsBody"}},
        {"an obstacle without its trigger",
         R"({"objects": [{"name": "Fence", "components": [{"type": "CutInteruction"}],
             "children": [{"name": "Board", "components": [{"type": "PhysicsBody"}]}]}]})",
         {"'Fence'", "CutInteruction", "collider"}},
        {"a field without its camera",
         R"({"objects": [{"name": "Sector", "children": [{"name": "Grass", "components": [
             {"type": "GrassGenerator"}, {"type": "GrassGround"}, {"type": "ShadowBlit"}, {"type": "MeshFilter"},
             {"type": "MeshDrawer"}]}]}]})",
         {"'Sector/Grass'", "GrassGenerator", "Camera"}},
        {"a field without its borders",
         R"({"objects": [{"name": "Sector", "children": [{"name": "Grass", "components": [
             {"type": "GrassGenerator"}, {"type": "GrassGround"}, {"type": "ShadowBlit"}, {"type": "MeshFilter"},
             {"type": "MeshDrawer"}], "children": [{"name": "Cam", "components": [{"type": "Camera"}]}]}]}]})",
         {"'Sector/Grass'", "GrassGenerator", "Borders"}},
        {"a ground with no drawer to colour",
         R"({"objects": [{"name": "Sector", "children": [{"name": "Grass", "components": [
             {"type": "GrassGround"}]}]}]})",
         {"'Sector/Grass'", "GrassGround", "MeshDrawer"}},
        {"a ground whose drawer has no material",
         R"({"objects": [{"name": "Sector", "children": [{"name": "Grass", "components": [
             {"type": "GrassGround"}, {"type": "MeshDrawer"}]}]}]})",
         {"'Sector/Grass'", "GrassGround", "material"}},
        {"a joystick without its knob",
         R"({"objects": [{"name": "Stick", "components": [{"type": "UIRect"}, {"type": "UIJoyStick"}]}]})",
         {"'Stick'", "UIJoyStick", "knob"}},
        {"a level whose sector template grows no field",
         R"({"objects": [{"name": "Level", "components": [{"type": "LevelManager", "fields": {
             "_sectorPrefabsList": ["templates/bare.json"]}}]}]})",
         {"scenes/s.json", "'Level'", "LevelManager", "templates/bare.json", "GrassGenerator"}},
    };
    // A sector template with its anchor and nothing else.
    fs::create_directories(root / "assets" / "templates");
    // Written once, before the loop: LoadError replaces only scenes/s.json, so the template is
    // still there for the last case, which refers to it.
    std::ofstream(root / "assets" / "templates" / "bare.json")
        << R"({"template": {"name": "Bare", "children": [{"name": "Anchor"}]}})";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string error = LoadError(c.scene);
        if (c.mustMention.empty()) {
            EXPECT_EQ(error, "loaded");
        }
        // A broken scene that loads after all fails here too, since "loaded" contains none of the
        // listed words.
        for (const std::string& part : c.mustMention)
            EXPECT_NE(error.find(part), std::string::npos) << "error: " << error << "\nmissing: " << part;
    }
}

}  // namespace
}  // namespace mf::test
