// The UI components as designers write them: every type is registered, and a scene file sets
// their fields, references and click responses by name.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "UIFixture.h"
#include "engine/data/AssetStore.h"
#include "engine/render/RenderTypes.h"
#include "engine/scene/TypeRegistry.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UICanvasGroup.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UISlider.h"
#include "engine/ui/UIText.h"
#include "engine/ui/UITypes.h"

namespace mf::test {
namespace {

namespace fs = std::filesystem;

// The tests write small JSON scenes into a temporary asset folder, load them through AssetStore
// into the fixture's scene, and compare the components with what the file said. Tally is a
// component made for the test: a button in the file names its Add method, and its total shows
// whether the click arrived. Types must be registered before a scene is loaded, because the loader
// finds them by name in the global registry. One test loads a complete HUD, and another checks
// that a refused file leaves its object out of the scene.
class Tally : public Component {
    MF_TYPE(Tally)
public:
    int total = 0;
    void Add(int v) { total += v; }
};
// Reflecting Add lets a scene file bind to it by name; total is not listed, as the test reads it
// directly.
MF_REFLECT(Tally) { MF_METHOD(Add); }

TEST(UITypes, EveryWidgetIsRegisteredWithItsDesignerFields) {
    RegisterUITypes();
    // These are the names scene files use, so renaming a type or field listed here breaks existing
    // files as well as this test.
    const struct {
        const char* type;
        const char* field;
    } cases[] = {{"Canvas", "DrawOrder"},
                 {"UIRect", "AnchoredPosition"},
                 {"UIImage", "Image"},
                 {"UIImage", "CatchesPointer"},
                 {"UIText", "FontSize"},
                 {"UIText", "Color"},
                 {"UIText", "HorizontalAlign"},
                 {"UISlider", "FillRect"},
                 {"UIButton", "OnClick"},
                 {"UIButton", "Interactable"},
                 {"UICanvasGroup", "BlocksPointer"}};
    for (const auto& c : cases) {
        const TypeInfo* t = TypeRegistry::Global().Find(c.type);
        // The lookup must succeed before the field check, which dereferences it.
        ASSERT_NE(t, nullptr) << c.type;
        EXPECT_NE(t->FindField(c.field), nullptr) << c.type << "." << c.field;
    }
}

class UISceneFile : public UIFixture {
protected:
    void SetUp() override {
        UIFixture::SetUp();
        RegisterUITypes();
        // RegisterUITypes() does not know this test's own type.
        TypeRegistry::Global().Register<Tally>();
        // The process id keeps test processes that run at the same time out of each other's
        // folders. Tests within one process share the name, so leftovers are removed first.
        root = fs::temp_directory_path() / ("mowfield-ui-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "scenes");
    }
    void TearDown() override {
        fs::remove_all(root);
        UIFixture::TearDown();
    }
    fs::path root;
};

TEST_F(UISceneFile, FieldsReferencesAndClickResponsesLoadByName) {
    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is loaded. References go by "id", not by "name", and the slider names "fill" before that
    // object appears in the file, so references have to be resolved after the objects exist.
    std::ofstream(root / "scenes/hud.json") << R"({"objects": [
      {"name": "Score", "id": "score", "components": [{"type": "Tally"}]},
      {"name": "Hud", "components": [{"type": "Canvas", "fields": {"DesignResolution": [640, 360], "DrawOrder": 2}},
                                     {"type": "UICanvasGroup", "fields": {"Alpha": 0.5, "Interactable": false}}],
       "children": [
        {"name": "Bar", "components": [
            {"type": "UIRect", "fields": {"AnchorMin": [0, 0], "AnchorMax": [0, 0], "Pivot": [0, 0], "SizeOffset": [200, 10]}},
            {"type": "UISlider", "fields": {"CurrentValue": 0.5, "FillRect": "fill", "Direction": 2}}],
         "children": [{"name": "Fill", "id": "fill", "components": [
            {"type": "UIRect", "fields": {"AnchorMin": [0, 0], "AnchorMax": [1, 1], "SizeOffset": [0, 0]}},
            {"type": "UIImage", "fields": {"Color": "#FF000080", "CatchesPointer": false}}]}]},
        {"name": "Title", "components": [
            {"type": "UIRect", "fields": {"SizeOffset": [300, 60]}},
            {"type": "UIText", "fields": {"Content": "Level 1", "FontSize": 30, "Style": 1,
                                          "HorizontalAlign": 1, "VerticalAlign": 1, "Wrap": false}}]},
        {"name": "Bonus", "components": [
            {"type": "UIRect"}, {"type": "UIImage"},
            {"type": "UIButton", "fields": {"Interactable": false,
                "OnClick": [{"target": "score", "component": "Tally", "method": "Add", "argument": 25}]}}]}
      ]}]})";
    AssetStore store(root);
    store.LoadScene(scene, "scenes/hud.json");
    SceneObject* hud = scene.Find("Hud");
    ASSERT_NE(hud, nullptr);

    EXPECT_EQ(hud->FindComponent<Canvas>()->DrawOrder, 2);
    EXPECT_FALSE(hud->FindComponent<UICanvasGroup>()->Interactable);
    auto* slider = hud->Find("Bar")->FindComponent<UISlider>();
    // Enum fields are written as numbers: 2 here, and 1 for the bold style and both alignments
    // below.
    EXPECT_EQ(slider->Direction, SliderDirection::BottomToTop);
    ASSERT_EQ(slider->FillRect.Get(), hud->Find("Bar/Fill")->FindComponent<UIRect>());
    // The file gives the fill an AnchorMax of [1, 1]. Half value in a bottom-to-top slider cuts y
    // to 0.5, and this holds before any Frame() has run.
    EXPECT_FLOAT_EQ(slider->FillRect->AnchorMax.y, 0.5f) << "the designed value shows at once";
    auto* text = hud->Find("Title")->FindComponent<UIText>();
    EXPECT_EQ(text->Text(), "Level 1");
    EXPECT_EQ(text->Style, FontStyle::Bold);
    EXPECT_EQ(text->HorizontalAlign, HorizontalAlignment::Center);
    EXPECT_EQ(text->VerticalAlign, VerticalAlignment::Middle);
    EXPECT_FALSE(text->Wrap);
    auto* fill = hud->Find("Bar/Fill")->FindComponent<UIImage>();
    EXPECT_FALSE(fill->CatchesPointer);
    // Alpha is the last pair of hex digits: 0x80 is 128 of 255.
    EXPECT_NEAR(fill->Color.a, 128 / 255.0f, 1e-6f);

    auto* bonus = hud->Find("Bonus")->FindComponent<UIButton>();
    EXPECT_FALSE(bonus->IsInteractable());
    // Click() runs the responses directly, even on a button that is not interactable, so the 25
    // from the file still reaches Tally.
    bonus->Click();
    EXPECT_EQ(scene.Find("Score")->FindComponent<Tally>()->total, 25);

    Frame();
    // "Level 1" has six visible glyphs, as its space makes no quad.
    EXPECT_EQ(UI().DrawList().size(), 2u + 6u) << "the fill, the bonus image and the title's glyphs";
}

// A base type is known by name, as a binding may take any graphic, but no component of it is made:
// a file that asks for one is refused with the place and the name.
TEST_F(UISceneFile, ABaseTypeIsKnownButNoComponentIsMadeOfIt) {
    // SetUp() registers the UI types; Texture and ImageTexture come from here.
    RegisterRenderTypes();
    for (const char* base : {"UIGraphic", "Texture"}) {
        const TypeInfo* t = TypeRegistry::Global().Find(base);
        ASSERT_NE(t, nullptr) << base;
        // A null creator is what marks a type as known but not makeable. The two derived types
        // below must have theirs.
        EXPECT_EQ(t->CreateComponent, nullptr) << base;
        EXPECT_EQ(t->CreateAsset, nullptr) << base;
    }
    EXPECT_NE(TypeRegistry::Global().Find("UIImage")->CreateComponent, nullptr);
    EXPECT_NE(TypeRegistry::Global().Find("ImageTexture")->CreateAsset, nullptr);

    std::ofstream(root / "scenes/hud.json")
        << R"({"objects": [{"name": "Bar", "components": [{"type": "UIGraphic"}]}]})";
    AssetStore store(root);
    // The exception is caught by hand because its text matters: it must hold the path to the
    // offending entry in the JSON and the type's name.
    try {
        store.LoadScene(scene, "scenes/hud.json");
        FAIL() << "a base type was made";
    } catch (const DataError& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find("/objects/0/components/0/type"), std::string::npos) << message;
        EXPECT_NE(message.find("unknown component type 'UIGraphic'"), std::string::npos) << message;
    }
    // The object's name comes before the bad component in the file, yet no half-built object may
    // remain after the failure.
    EXPECT_EQ(scene.Find("Bar"), nullptr);
}

}  // namespace
}  // namespace mf::test
