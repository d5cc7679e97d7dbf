// The UI components as designers write them: every type is registered, and a scene file sets
// their fields, references and click responses by name.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "UIFixture.h"
#include "engine/data/AssetStore.h"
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

class Tally : public Component {
    MF_TYPE(Tally)
public:
    int total = 0;
    void Add(int v) { total += v; }
};
MF_REFLECT(Tally) { MF_METHOD(Add); }

TEST(UITypes, EveryWidgetIsRegisteredWithItsDesignerFields) {
    RegisterUITypes();
    const struct {
        const char* type;
        const char* field;
    } cases[] = {{"Canvas", "drawOrder"},
                 {"UIRect", "anchoredPosition"},
                 {"UIImage", "texture"},
                 {"UIImage", "catchesPointer"},
                 {"UIText", "fontSize"},
                 {"UIText", "color"},
                 {"UIText", "horizontalAlignment"},
                 {"UISlider", "fillRect"},
                 {"UIButton", "onClick"},
                 {"UIButton", "interactable"},
                 {"UICanvasGroup", "blocksPointer"}};
    for (const auto& c : cases) {
        const TypeInfo* t = TypeRegistry::Global().Find(c.type);
        ASSERT_NE(t, nullptr) << c.type;
        EXPECT_NE(t->FindField(c.field), nullptr) << c.type << "." << c.field;
    }
}

class UISceneFile : public UIFixture {
protected:
    void SetUp() override {
        UIFixture::SetUp();
        RegisterUITypes();
        TypeRegistry::Global().Register<Tally>();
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
    std::ofstream(root / "scenes/hud.json") << R"({"objects": [
      {"name": "Score", "id": "score", "components": [{"type": "Tally"}]},
      {"name": "Hud", "components": [{"type": "Canvas", "fields": {"designResolution": [640, 360], "drawOrder": 2}},
                                     {"type": "UICanvasGroup", "fields": {"alpha": 0.5, "interactable": false}}],
       "children": [
        {"name": "Bar", "components": [
            {"type": "UIRect", "fields": {"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "sizeOffset": [200, 10]}},
            {"type": "UISlider", "fields": {"value": 0.5, "fillRect": "fill", "direction": 2}}],
         "children": [{"name": "Fill", "id": "fill", "components": [
            {"type": "UIRect", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeOffset": [0, 0]}},
            {"type": "UIImage", "fields": {"color": "#FF000080", "catchesPointer": false}}]}]},
        {"name": "Title", "components": [
            {"type": "UIRect", "fields": {"sizeOffset": [300, 60]}},
            {"type": "UIText", "fields": {"text": "Level 1", "fontSize": 30, "fontStyle": 1,
                                          "horizontalAlignment": 1, "verticalAlignment": 1, "wrap": false}}]},
        {"name": "Bonus", "components": [
            {"type": "UIRect"}, {"type": "UIImage"},
            {"type": "UIButton", "fields": {"interactable": false,
                "onClick": [{"target": "score", "component": "Tally", "method": "Add", "argument": 25}]}}]}
      ]}]})";
    AssetStore store(root);
    store.LoadScene(scene, "scenes/hud.json");
    SceneObject* hud = scene.Find("Hud");
    ASSERT_NE(hud, nullptr);

    EXPECT_EQ(hud->FindComponent<Canvas>()->drawOrder, 2);
    EXPECT_FALSE(hud->FindComponent<UICanvasGroup>()->interactable);
    auto* slider = hud->Find("Bar")->FindComponent<UISlider>();
    EXPECT_EQ(slider->direction, SliderDirection::BottomToTop);
    ASSERT_EQ(slider->fillRect.Get(), hud->Find("Bar/Fill")->FindComponent<UIRect>());
    EXPECT_FLOAT_EQ(slider->fillRect->anchorMax.y, 0.5f) << "the designed value shows at once";
    auto* text = hud->Find("Title")->FindComponent<UIText>();
    EXPECT_EQ(text->Text(), "Level 1");
    EXPECT_EQ(text->fontStyle, FontStyle::Bold);
    EXPECT_EQ(text->horizontalAlignment, HorizontalAlignment::Center);
    EXPECT_EQ(text->verticalAlignment, VerticalAlignment::Middle);
    EXPECT_FALSE(text->wrap);
    auto* fill = hud->Find("Bar/Fill")->FindComponent<UIImage>();
    EXPECT_FALSE(fill->catchesPointer);
    EXPECT_NEAR(fill->color.a, 128 / 255.0f, 1e-6f);

    auto* bonus = hud->Find("Bonus")->FindComponent<UIButton>();
    EXPECT_FALSE(bonus->IsInteractable());
    bonus->Click();
    EXPECT_EQ(scene.Find("Score")->FindComponent<Tally>()->total, 25);

    Frame();
    EXPECT_EQ(UI().DrawList().size(), 2u + 6u) << "the fill, the bonus image and the title's glyphs";
}

}  // namespace
}  // namespace mf::test
