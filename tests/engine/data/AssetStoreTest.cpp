// Scene and asset files: what loads, what is shared, and how broken files are reported.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/data/AssetStore.h"
#include "engine/scene/Response.h"
#include "engine/scene/TypeRegistry.h"
#include "tests/engine/scene/Recorder.h"

namespace mf::test {
namespace {

namespace fs = std::filesystem;

// A minimal asset with one value a file may set. loadedCalls is left out of the reflection below,
// so no file can set it: it moves only when OnLoaded runs, which lets a test tell one load from
// two.
class Tag : public Asset {
    MF_TYPE(Tag)
public:
    int weight = 0;
    int loadedCalls = 0;
    void OnLoaded() override { ++loadedCalls; }
};
MF_REFLECT(Tag) { MF_FIELD(weight); }

// A plain struct, neither component nor asset, used as the element type of a list field. A list
// entry may leave members out: the scene test gives its first gear only a ratio, and ratio stands
// at 1 where a file says nothing.
struct Gear {
    MF_STRUCT(Gear)
    float ratio = 1;
    Rgba tint;
};
MF_REFLECT_STRUCT(Gear) {
    MF_FIELD(ratio);
    MF_FIELD(tint);
}

// Holds one member for each kind of value the tests write in files: numbers, text, vectors, a
// curve, references into the scene, shared assets, a list of structs, a template and a response.
class Spinner : public Component {
    MF_TYPE(Spinner)
public:
    bool on = false;
    int count = 0;
    float speed = 0;
    std::string title;
    Vec3 axis;
    Quat turn;
    Curve ramp;
    Ref<SceneObject> partner;
    Ref<Recorder> recorder;
    // Two fields for one file: the scene test spells the path differently in each and expects the
    // same instance in both.
    std::shared_ptr<Tag> tag;
    std::shared_ptr<Tag> sameTag;
    std::vector<Gear> gears;
    std::shared_ptr<ObjectTemplate> spawn;
    Response<int> onCount;
    // Not reflected, so it starts at 0 after a load and only Add changes it. That makes it a
    // record of what onCount passed on.
    int received = 0;
    void Add(int v) { received += v; }
};
// The names listed here are the ones a file may use under "fields". A name that is not listed
// fails the load, as the 'sped' case below expects, so a new member needs a line here before a
// scene can set it.
MF_REFLECT(Spinner) {
    MF_FIELD(on);
    MF_FIELD(count);
    MF_FIELD(speed);
    MF_FIELD(title);
    MF_FIELD(axis);
    MF_FIELD(turn);
    MF_FIELD(ramp);
    MF_FIELD(partner);
    MF_FIELD(recorder);
    MF_FIELD(tag);
    MF_FIELD(sameTag);
    MF_FIELD(gears);
    MF_FIELD(spawn);
    MF_FIELD(onCount);
    // Listing the method makes it a valid "method" in a response binding. Without this line the
    // onCount bindings in the scene test would fail the way the unknown method 'Spin' does.
    MF_METHOD(Add);
}

// Gives each test a folder of its own with an assets folder inside it. The store is opened on the
// inner one, which leaves room in root for files that lie outside the assets.
class Files : public ::testing::Test {
protected:
    // The types are registered before any test loads a file, because files refer to them by name
    // and an unregistered name is reported as unknown.
    void SetUp() override {
        TypeRegistry::Global().Register<Recorder>();
        TypeRegistry::Global().Register<Spinner>();
        TypeRegistry::Global().Register<Tag>();
        // The process id keeps test processes running side by side apart, and the test name does
        // the same for tests within one process.
        root = fs::temp_directory_path() / ("mowfield-assets-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that stopped before TearDown may have left a folder of this name; files from it
        // must not mix with this test's.
        fs::remove_all(root);
        fs::create_directories(root / "assets");
        // Present in all tests of this fixture. The weight of 9 differs from Tag's default of 0,
        // so reading 9 proves that the file was applied.
        Write("tags/heavy.json", R"({"type": "Tag", "fields": {"weight": 9}})");
    }
    void TearDown() override { fs::remove_all(root); }
    // Writes a file at a path relative to the assets folder, making the folders above it and
    // replacing an earlier file. The stream is a temporary, closed at the end of its statement, so
    // the text is on disk before a load that follows.
    void Write(const std::string& rel, const std::string& text) {
        fs::path p = root / "assets" / rel;
        fs::create_directories(p.parent_path());
        std::ofstream(p) << text;
    }
    // Loads the given text as scenes/s.json and returns the error message, or "loaded" when
    // nothing was thrown. The store and the scene are new on each call, so no asset or object
    // carries over from the case before. Only DataError is caught: another exception type escapes
    // and fails the test.
    std::string LoadError(const std::string& sceneText) {
        Write("scenes/s.json", sceneText);
        AssetStore store(root / "assets");
        Scene scene;
        try {
            store.LoadScene(scene, "scenes/s.json");
        } catch (const DataError& e) {
            // A load is all or nothing. In the duplicate id cases the error lies in the second
            // object, and the first must not stay in the scene either.
            EXPECT_EQ(scene.RootCount(), 0) << "a failed load left objects behind";
            return e.what();
        }
        return "loaded";
    }
    fs::path root;
};

TEST_F(Files, SceneLoadsEveryKindOfFieldAndSharesAssets) {
    // The two references are written in different ways: "partner" by path and "recorder" by id.
    // Both point to a child that comes later in the file, so they can't be settled while the
    // parent's fields are first read.
    Write("scenes/s.json", R"({"objects": [
      {"name": "Rig", "id": "rig", "position": [1, 2, 3], "rotation": [0, 90, 0], "layer": 10,
       "components": [{"type": "Spinner", "fields": {
          "on": true, "count": 7, "speed": 2.5, "title": "mill", "axis": [0, 1, 0], "turn": [0, 0, 0, 1],
          "ramp": [[0, 0], [2, 4]], "partner": "Rig/Arm", "recorder": "arm", "tag": "tags/heavy.json",
          "sameTag": "tags/../tags/heavy.json",
          "gears": [{"ratio": 2}, {"ratio": 3, "tint": "#FF000080"}],
          "onCount": [{"target": "rig", "component": "Spinner", "method": "Add"},
                      {"target": "rig", "component": "Spinner", "method": "Add", "argument": 100}]}}],
       "children": [{"name": "Arm", "id": "arm", "active": false,
                     "components": [{"type": "Recorder", "enabled": false, "fields": {"label": "arm"}}]}]}
    ]})");
    AssetStore store(root / "assets");
    Scene scene;
    // The log is shared, so entries from earlier tests have to go before the check at the end that
    // it is empty.
    HookLog().clear();
    store.LoadScene(scene, "scenes/s.json");
    ASSERT_EQ(scene.RootCount(), 1);
    SceneObject* rig = scene.Root(0);
    auto* s = rig->FindComponent<Spinner>();
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->on);
    EXPECT_EQ(s->count, 7);
    EXPECT_FLOAT_EQ(s->speed, 2.5f);
    EXPECT_EQ(s->title, "mill");
    EXPECT_EQ(rig->Layer(), 10);
    // Rotations of three numbers are angles in degrees: a quarter turn about y takes forward from
    // +z to +x.
    EXPECT_NEAR(rig->GetTransform().Forward().x, 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(s->ramp.Evaluate(1.0f), 2.0f);  // [t, v] keys make straight segments
    EXPECT_EQ(s->partner.Get(), rig->Find("Arm"));
    // The id "arm" names the object, while the field asks for a Recorder, so the reference ends at
    // that object's component. It resolves although the object is inactive and the component
    // disabled.
    EXPECT_EQ(s->recorder.Get(), rig->Find("Arm")->FindComponent<Recorder>());
    EXPECT_FALSE(s->recorder->Enabled());
    ASSERT_NE(s->tag, nullptr);
    EXPECT_EQ(s->tag->weight, 9);
    EXPECT_EQ(s->tag, s->sameTag);  // one file, one instance
    // Two fields name the file, yet OnLoaded ran once: the second field got the instance that was
    // already loaded.
    EXPECT_EQ(s->tag->loadedCalls, 1);
    ASSERT_EQ(s->gears.size(), 2u);
    EXPECT_FLOAT_EQ(s->gears[1].ratio, 3);
    // The last two hex digits are the alpha: 80 is 128 of 255, about 0.502.
    EXPECT_NEAR(s->gears[1].tint.a, 128 / 255.0f, 1e-6f);
    s->onCount.Call(5);
    EXPECT_EQ(s->received, 105);     // the payload, then the fixed argument
    EXPECT_TRUE(HookLog().empty());  // the inactive child's recorder was never created
}

TEST_F(Files, TemplatesAreCopiedWithOverrides) {
    Write("templates/mill.json", R"({"template": {"name": "Mill",
        "components": [{"type": "Spinner", "fields": {"speed": 1, "partner": "Mill/Sail"}}],
        "children": [{"name": "Sail"}]}})");
    // The object starts as a copy of the template, and what the scene states is laid over it: a
    // new name, a position, and two fields of the Spinner.
    Write("scenes/s.json", R"({"objects": [
      {"template": "templates/mill.json", "name": "Mill A", "position": [5, 0, 0],
       "components": [{"type": "Spinner", "fields": {"speed": 4, "spawn": "templates/mill.json"}}]}]})");
    AssetStore store(root / "assets");
    Scene scene;
    store.LoadScene(scene, "scenes/s.json");
    SceneObject* mill = scene.Root(0);
    EXPECT_EQ(mill->Name(), "Mill A");
    // An entry of a type the template already has changes that component. A count of 2 would mean
    // that the override was added beside it.
    ASSERT_EQ(mill->ComponentCount(), 1);
    auto* s = mill->FindComponent<Spinner>();
    EXPECT_FLOAT_EQ(s->speed, 4);
    // The template's path begins with its own name, Mill, while this copy is called Mill A. The
    // reference has to survive the renaming and end at this copy's Sail.
    EXPECT_EQ(s->partner.Get(), mill->Find("Sail"));  // the copy's own child
    ASSERT_NE(s->spawn, nullptr);
    SceneObject* second = scene.Instantiate(*s->spawn->Prototype, {9, 0, 0}, Quat::Identity());
    // The prototype keeps its speed of 1. The 4 belongs to the first copy alone, so an override
    // must never be written back into the shared template.
    EXPECT_FLOAT_EQ(second->FindComponent<Spinner>()->speed, 1);
}

TEST_F(Files, BrokenFilesNameTheFileThePlaceAndWhatWasExpected) {
    // A template whose own Spinner would spawn it again. Loading it needs itself first, which has
    // to end in an error and not in endless loading.
    Write("templates/loop.json", R"({"template": {"name": "L", "components": [
        {"type": "Spinner", "fields": {"spawn": "templates/loop.json"}}]}})");
    Write("outside.json", R"({"type": "Tag"})");
    // The parts are searched for one by one, so the wording around them and their order may change
    // without breaking a case.
    struct Case {
        const char* scene;
        std::vector<std::string> mustMention;
    };
    // Places are written as paths into the JSON with entries counted from 0, so /objects/1/id is
    // the second object's id. Two of the numbers catch silent narrowing to 32 bits: 4294967296
    // would turn into 0, and the layer 4294967300 into 4, which is a valid layer. 3.5e38 lies just
    // above the largest float, about 3.4e38, while 1e400 is too large even for a double and so
    // fails in the parser, before there is a place to name.
    const Case cases[] = {
        {R"({"objects": [ {"name": "a",} ]})", {"scenes/s.json", "not valid JSON"}},
        {R"({"objects": [{"components": [{"type": "Nope"}]}]})",
         {"/objects/0/components/0/type", "unknown component type 'Nope'"}},
        {R"({"objects": [{"components": [{"type": "Spinner", "fields": {"speed": "fast"}}]}]})",
         {"/objects/0/components/0/fields/speed", "expected a number, got string"}},
        {R"({"objects": [{"components": [{"type": "Spinner", "fields": {"sped": 1}}]}]})", {"has no field 'sped'"}},
        {R"({"objects": [{"components": [{"type": "Spinner", "fields": {"partner": "ghost"}}]}]})",
         {"/fields/partner", "no object with id or path 'ghost'"}},
        {R"({"objects": [{"components": [{"type": "Spinner", "fields": {"recorder": "me"}}]}, {"id": "me"}]})",
         {"has no Recorder component"}},
        {R"({"objects": [{"components": [{"type": "Spinner", "fields": {"tag": "../outside.json"}}]}]})",
         {"/fields/tag", "leaves the assets folder"}},
        {R"({"objects": [{"components": [{"type": "Spinner", "fields": {"tag": "/etc/passwd"}}]}]})",
         {"leaves the assets folder"}},
        {R"({"objects": [{"components": [{"type": "Spinner", "fields": {"tag": "tags/missing.json"}}]}]})",
         {"/fields/tag", "cannot open file"}},
        {R"({"objects": [{"components": [{"type": "Spinner", "fields": {"spawn": "tags/heavy.json"}}]}]})",
         {"expected a ObjectTemplate asset, got Tag"}},
        {R"({"objects": [{"id": "x", "components": [{"type": "Spinner", "fields": {"onCount":
            [{"target": "x", "component": "Spinner", "method": "Spin"}]}}]}]})",
         {"/fields/onCount/0/method", "no bindable method 'Spin'"}},
        {R"({"objects": [{"id": "x", "components": [{"type": "Spinner", "fields": {"onCount":
            [{"target": "x", "component": "Spinner", "method": "Add", "argument": "lots"}]}}]}]})",
         {"/fields/onCount/0/argument", "expected an integer"}},
        {R"({"objects": [{"template": "templates/loop.json"}]})", {"refers to itself"}},
        {R"({"objects": [{"name": "a", "colour": 1}]})", {"/objects/0/colour", "unknown object key"}},
        {R"({"objects": [{"layer": 40}]})", {"/objects/0/layer", "a layer 0..31"}},
        {R"({"things": []})", {"expected a scene file"}},
        // numbers: beyond a double, beyond a float, beyond an int, a fraction for an integer
        {R"({"objects": [{"position": [0, 1e400, 0]}]})", {"scenes/s.json", "not valid JSON", "number overflow"}},
        {R"({"objects": [{"position": [0, 3.5e38, 0]}]})", {"/objects/0/position/1", "got 3.5e+38"}},
        {R"({"objects": [{"scale": [1, 1, -1e7]}]})", {"/objects/0/scale/2", "within"}},
        {R"({"objects": [{"rotation": [0, 0, 0, 0]}]})", {"/objects/0/rotation", "non-zero length"}},
        {R"({"objects": [{"components": [{"type": "Spinner", "fields": {"speed": 1e39}}]}]})",
         {"/fields/speed", "finite number"}},
        {R"({"objects": [{"components": [{"type": "Spinner", "fields": {"turn": [0, 1e39, 0]}}]}]})",
         {"/fields/turn/1"}},
        {R"({"objects": [{"components": [{"type": "Spinner", "fields": {"ramp": [[0, 1], [1, 3.5e38]]}}]}]})",
         {"/fields/ramp/1/1"}},
        {R"({"objects": [{"components": [{"type": "Spinner", "fields": {"gears": [{"tint": [1, 1e39, 1]}]}}]}]})",
         {"/fields/gears/0/tint/1"}},
        {R"({"objects": [{"components": [{"type": "Spinner", "fields": {"count": 7.5}}]}]})",
         {"/fields/count", "expected an integer, got 7.5"}},
        {R"({"objects": [{"components": [{"type": "Spinner", "fields": {"count": 4294967296}}]}]})",
         {"/fields/count", "-2147483648..2147483647", "got 4294967296"}},
        {R"({"objects": [{"layer": 4294967300}]})", {"/objects/0/layer", "a layer 0..31"}},
        {R"({"objects": [{"components": [{"type": "Spinner", "fields": {"axis": [1, 2]}}]}]})",
         {"/fields/axis", "expected [x, y, z] (3 numbers), got an array of 2"}},
        {R"({"objects": [{"rotation": [1, 2, 3, 4, 5]}]})",
         {"/objects/0/rotation", "(3 to 4 numbers), got an array of 5"}},
        {R"({"objects": [{"components": [{"type": "Spinner", "fields": {"title": 5}}]}]})",
         {"/fields/title", "expected a string, got 5"}},
        // ids name one thing in the whole file, object or component
        {R"({"objects": [{"id": "twin"}, {"components": [{"type": "Spinner", "id": "twin"}]}]})",
         {"/objects/1/components/0/id", "duplicate id 'twin'"}},
        {R"({"objects": [{"components": [{"type": "Spinner", "id": "twin"}]}, {"id": "twin"}]})",
         {"/objects/1/id", "duplicate id 'twin'"}},
    };
    // Only scenes/s.json is rewritten between cases; the template and tag files written earlier
    // stay for all of them.
    for (const Case& c : cases) {
        std::string error = LoadError(c.scene);
        for (const std::string& part : c.mustMention)
            EXPECT_NE(error.find(part), std::string::npos) << "error: " << error << "\nmissing: " << part;
    }
}

TEST_F(Files, NestingBeyondAFixedDepthIsRefusedNotAStackOverflow) {
    // Far deeper than the stack would take, had the loader simply recursed.
    auto nested = [](int depth) {
        // A depth of 1 gives {"objects": [{"name": "n", "children": []}]}: the first loop opens
        // the objects, the second closes them, and the last "]}" closes the scene.
        std::string text = R"({"objects": [)";
        for (int i = 0; i < depth; ++i) text += R"({"name": "n", "children": [)";
        for (int i = 0; i < depth; ++i) text += "]}";
        return text + "]}";
    };
    EXPECT_EQ(LoadError(nested(200)), "loaded");
    // 257 is one object past the limit that the message names. 9000 must give the same plain error
    // instead of ending the process.
    for (int depth : {257, 9000}) {
        std::string error = LoadError(nested(depth));
        EXPECT_NE(error.find("nested more than 256 levels"), std::string::npos) << depth << ": " << error;
    }
}

TEST_F(Files, SymbolicLinksCannotLeadOutOfTheAssetsFolder) {
    // Written straight into root, beside the assets folder. It is a well-formed Tag, so its
    // content gives no reason to refuse it.
    std::ofstream(root / "secret.json") << R"({"type": "Tag"})";
    // The link itself lies inside the assets folder and its path has no "..", so a check of the
    // path's text alone would let it through. The link has to be followed before deciding.
    fs::create_symlink(root / "secret.json", root / "assets" / "link.json");
    AssetStore store(root / "assets");
    EXPECT_THROW(store.Load("link.json"), DataError);
    // The counterpart: an ordinary file still loads from the same store, so the refusal above is
    // not a refusal of everything.
    EXPECT_NO_THROW(store.Load("tags/heavy.json"));
}

TEST_F(Files, AFolderWhereAFileBelongsFailsTheLoadNamingIt) {
    // Folders named like files, so the extension alone sends them down the same route as a real
    // asset.
    fs::create_directories(root / "assets" / "tags" / "folder.json");
    fs::create_directories(root / "assets" / "images" / "folder.png");
    AssetStore store(root / "assets");
    // The check for a folder has to come before the loader is called. ADD_FAILURE does not leave
    // the lambda, hence the returned Tag.
    store.RegisterFileLoader(".png", [](const fs::path&, const std::string&) -> std::shared_ptr<Asset> {
        ADD_FAILURE() << "the loader was handed a folder";
        return std::make_shared<Tag>();
    });
    // Two routes are tried: the store's own JSON reading and a loader registered for an extension.
    for (const char* path : {"tags/folder.json", "images/folder.png"}) {
        SCOPED_TRACE(path);
        try {
            store.Load(path);
            ADD_FAILURE() << "loaded a folder";
        } catch (const DataError& e) {
            EXPECT_NE(std::string(e.what()).find("is a folder, not a file"), std::string::npos) << e.what();
        }
    }
    // A scene naming a folder as its file, and one whose field names a folder.
    Scene scene;
    EXPECT_THROW(store.LoadScene(scene, root / "assets" / "tags"), DataError);
    // Here the failure starts in an asset and passes up through the scene that names it. The
    // message has to keep all three: the scene file, the field's place in it, and the cause.
    const std::string error = LoadError(
        R"({"objects": [{"name": "A", "components": [{"type": "Spinner", "fields": {"tag": "tags/folder.json"}}]}]})");
    EXPECT_NE(error.find("scenes/s.json"), std::string::npos) << error;
    EXPECT_NE(error.find("/objects/0/components/0/fields/tag"), std::string::npos) << error;
    EXPECT_NE(error.find("is a folder, not a file"), std::string::npos) << error;
}

}  // namespace
}  // namespace mf::test
