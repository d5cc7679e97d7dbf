// The HUD: the counters' pop and its restart, the mowed-grass bar's transition, the banner's parking
// places, the frame-rate label's rounding, and the main scene's HUD layout at the screen shapes the
// game runs on.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/UICanvasGroup.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/UISlider.h"
#include "engine/ui/UISystem.h"
#include "engine/ui/UIText.h"
#include "game/player/PauseMenu.h"
#include "game/ui/UIBeamsRotation.h"
#include "game/ui/UIBurst.h"
#include "game/ui/UICollectableCounter.h"
#include "game/ui/UICompleteHandler.h"
#include "game/ui/UIFPSCount.h"
#include "game/ui/UIFlareHandler.h"
#include "game/ui/UIMowedGrassSlider.h"
#include "tests/support/FieldOf.h"
#include "tests/support/FixedStep.h"
#include "tests/support/game/ShippedScene.h"

namespace mf::test {
namespace {

// Runs the HUD pieces frame by frame and checks what they show and where they stand. This fixture
// builds a bare scene whose canvas unit is one pixel, so its tests can state expected positions as
// plain pixel numbers. HudLayout loads the shipped scene instead and repeats its tests at each
// listed screen shape, and the closing test pins exact places at 1280 x 720. Shown poses the
// pop-ups and must run before rectangles are read, because the banner otherwise rests off screen.
// Screen rectangles are measured from the bottom left, with y growing upwards.
class HudWidgets : public ::testing::Test {
protected:
    void SetUp() override {
        scene.SetScreen({1080, 1920});
        canvasObject = scene.CreateObject("Canvas");
        auto* canvas = canvasObject->AddComponent<Canvas>();
        canvas->DesignResolution = {1080, 1920};  // a canvas unit is a pixel
    }
    // The rectangle is added before the caller adds its own component, so a component that looks
    // for its UIRect as it is added finds one.
    SceneObject* Widget(const char* name, Vec2 size) {
        SceneObject* o = scene.CreateObject(name, canvasObject);
        o->AddComponent<UIRect>()->SizeOffset = size;
        return o;
    }
    void Run(float seconds) {
        // Adding a half before the cast rounds to the nearest whole number of frames. Without it a
        // quotient such as 5.9999 would be cut to 5 and the run would be a frame short.
        for (int i = 0; i < static_cast<int>(seconds / FRAME_DT + 0.5f); ++i) scene.Frame().Run(FRAME_DT);
    }

    Scene scene;
    SceneObject* canvasObject = nullptr;
};

TEST_F(HudWidgets, ACounterShowsRestoredTotalsQuietlyAndPopsOnCollection) {
    SceneObject* o = Widget("Stars", {200, 60});
    auto* label = o->AddComponent<UIText>();
    label->Content = "x ";
    auto* counter = o->AddComponent<UICollectableCounter>();
    scene.Frame().Run(FRAME_DT);

    // The sign tells the two cases apart: zero and negative numbers are restored totals, shown
    // without a pop, while a positive number is a collection and pops.
    counter->OnCollected(0);
    EXPECT_EQ(label->Text(), "x 0");
    EXPECT_FLOAT_EQ(o->GetTransform().LocalScale().x, 1) << "a new game's 0 does not pop";
    counter->OnCollected(-37);
    EXPECT_EQ(label->Text(), "x 37") << "a restored total shows its size, without a sign";
    EXPECT_FLOAT_EQ(o->GetTransform().LocalScale().x, 1);

    counter->OnCollected(38);
    EXPECT_EQ(label->Text(), "x 38");
    EXPECT_FLOAT_EQ(o->GetTransform().LocalScale().x, UICollectableCounter::POP_SCALE);
    Run(0.1f);
    // Kept as a mark for the restart below. One frame after the second pop the scale must still be
    // above this value; a first pop left running beside the new one would pull it back down to
    // here or lower.
    const float midway = o->GetTransform().LocalScale().x;
    EXPECT_LT(midway, UICollectableCounter::POP_SCALE);
    counter->OnCollected(39);
    EXPECT_FLOAT_EQ(o->GetTransform().LocalScale().x, UICollectableCounter::POP_SCALE) << "the pop restarts";
    scene.Frame().Run(FRAME_DT);
    EXPECT_GT(o->GetTransform().LocalScale().x, midway) << "only the new pop animates the counter";
    Run(0.5f);
    const float settled = o->GetTransform().LocalScale().x;
    // The comparison is strict: a counter that snapped to exactly 1 at the end would fail here.
    // The upper bound keeps the leftover too small to see.
    EXPECT_GT(settled, 1.0f) << "the pop ends on its last eased value, just above 1";
    EXPECT_LT(settled, 1.002f);
}

TEST_F(HudWidgets, TheMowedBarStaysFullForTwoDelaysThenDrainsToEmpty) {
    SceneObject* o = Widget("Bar", {400, 30});
    auto* slider = o->AddComponent<UISlider>();
    auto* bar = o->AddComponent<UIMowedGrassSlider>();
    // Starting from a partly filled bar makes the jump to full visible in the first frame of the
    // loop.
    slider->SetValue(0.3f);
    bar->OnFieldCompleted(4);
    EXPECT_TRUE(bar->IsTransition());
    // Stops one frame short of two seconds, so that a rounding error in the summed steps can't
    // bring the first draining frame into the loop.
    for (int i = 0; i < static_cast<int>(2 / FRAME_DT) - 1; ++i) {
        scene.Frame().Run(FRAME_DT);
        ASSERT_EQ(slider->Value(), 1.0f) << "exactly full, frame " << i;
    }
    float last = 1;
    // The loop's length depends on the bar itself. The time limit inside is an ASSERT, which
    // leaves the test, so a transition that never ended would fail instead of hanging.
    while (bar->IsTransition()) {
        scene.Frame().Run(FRAME_DT);
        EXPECT_LE(slider->Value(), last);
        last = slider->Value();
        ASSERT_LT(scene.GetTime().GameTime, 3.2) << "the drain takes one delay";
    }
    EXPECT_LT(last, 0.01f);
    // Two delays of one second at full and one second of draining make 3.0 seconds; the tolerance
    // takes in the whole frames.
    EXPECT_NEAR(scene.GetTime().GameTime, 3.0, 0.05);
}

TEST_F(HudWidgets, TheBannerParksOneAndAHalfScreensRightAndLeavesAsFarLeft) {
    SceneObject* o = Widget("Banner", {600, 200});
    // The place is set before the handler is added, because the handler takes the rectangle's
    // position as its resting place at that moment and moves the banner to its parking place at
    // once. No frame runs before the checks below.
    o->FindComponent<UIRect>()->AnchoredPosition = {0, 300};
    auto* banner = o->AddComponent<UICompleteHandler>();
    auto* rect = o->FindComponent<UIRect>();
    EXPECT_FLOAT_EQ(rect->AnchoredPosition.x, 1620) << "parked 1.5 x 1080 pixels right";
    EXPECT_FLOAT_EQ(banner->OnePosition().x, -1620);
    EXPECT_FLOAT_EQ(banner->TargetPosition().y, 300);

    banner->OnFieldComplete(3);
    EXPECT_FLOAT_EQ(o->GetTransform().LocalScale().x, 3) << "enters stretched";
    // The flight in numbers: at 0.75 seconds the banner rests in its place at normal scale, at
    // 1.75 it is on its way out to the left, and at 2.35 it is back at 1620, on the right.
    Run(0.75f);
    EXPECT_NEAR(rect->AnchoredPosition.x, 0, 1e-3);
    EXPECT_FLOAT_EQ(o->GetTransform().LocalScale().y, 1);
    Run(1.0f);
    EXPECT_LT(rect->AnchoredPosition.x, -100) << "flying out to the left";
    Run(0.6f);
    EXPECT_FLOAT_EQ(rect->AnchoredPosition.x, 1620) << "parked again for the next field";
    EXPECT_FLOAT_EQ(o->GetTransform().LocalScale().x, 1);
}

TEST_F(HudWidgets, ATurnedScreenKeepsTheParkedBannerOutOfSightAndItsFlightOnTheNewWidth) {
    SceneObject* o = Widget("Banner", {600, 200});
    o->FindComponent<UIRect>()->AnchoredPosition = {0, 300};
    auto* banner = o->AddComponent<UICompleteHandler>();
    auto* rect = o->FindComponent<UIRect>();
    scene.Frame().Run(FRAME_DT);
    ASSERT_FLOAT_EQ(rect->AnchoredPosition.x, 1620);

    // Turned to landscape: the canvas grows to 1920 x 1080 units, so 1620 would leave the banner's left
    // half on screen.
    scene.SetScreen({1920, 1080});
    // The design resolution turns together with the screen, which keeps one canvas unit equal to
    // one pixel and the expected numbers simple.
    canvasObject->FindComponent<Canvas>()->DesignResolution = {1920, 1080};
    scene.Frame().Run(FRAME_DT);
    EXPECT_FLOAT_EQ(rect->AnchoredPosition.x, 2880) << "parked 1.5 x 1920 pixels right";
    EXPECT_FLOAT_EQ(banner->OnePosition().x, -2880);
    EXPECT_FLOAT_EQ(banner->TargetPosition().y, 300);

    banner->OnFieldComplete(4);
    // At 0.4 seconds the banner is still coming in, so the screen turns in mid-flight. The second
    // 0.4 brings it to 0.8 seconds, when it should be at rest.
    Run(0.4f);
    scene.SetScreen({1080, 1920});
    canvasObject->FindComponent<Canvas>()->DesignResolution = {1080, 1920};
    Run(0.4f);
    EXPECT_NEAR(rect->AnchoredPosition.x, 0, 1e-3) << "turned back in flight, it still lands in its place";
    Run(1.7f);
    EXPECT_FLOAT_EQ(rect->AnchoredPosition.x, 1620) << "parked for the portrait screen";
}

TEST_F(HudWidgets, TheFrameRateIsTheMeanOf16RatesWithHalvesToEven) {
    EXPECT_EQ(UIFPSCount::Rounded(59.5f), 60);
    // Rounding halves upwards would give 59 here. Halves go to the even neighbour, so 58.5 becomes
    // 58 while 59.5 becomes 60.
    EXPECT_EQ(UIFPSCount::Rounded(58.5f), 58);
    EXPECT_EQ(UIFPSCount::Rounded(60.49f), 60);

    SceneObject* o = Widget("Fps", {100, 40});
    auto* label = o->AddComponent<UIText>();
    label->Content = "--";
    o->AddComponent<UIFPSCount>();
    // Eight frames at 50 per second and eight at 70: the mean of the rates is 60 (16 frames over
    // their total time would say 58.33).
    for (int i = 0; i < 15; ++i) {
        // Even turns run at 70 per second and odd ones at 50, so these 15 frames hold eight of 70
        // and seven of 50. The single frame after the loop adds the eighth of 50: (8 x 70 + 8 x
        // 50) / 16 = 60.
        scene.Frame().Run(i % 2 ? 1.0f / 50 : 1.0f / 70);
        // The placeholder is checked for the first 14 frames. The label after the fifteenth is
        // left open, so the test does not pin the exact frame on which the number appears.
        if (i < 14) {
            EXPECT_EQ(label->Text(), "--");
        }
    }
    scene.Frame().Run(1.0f / 50);
    EXPECT_EQ(label->Text(), "60");
}

TEST_F(HudWidgets, TheFlareSweepsTheScreenOnceASecondAndRestartsWithACoolDown) {
    SceneObject* layer = Widget("Layer", {0, 0});
    // The layer has no size and sits 500 above the middle of the 1920 pixel high screen, so its
    // world height is 960 + 500 = 1460, the value expected of the flare.
    layer->FindComponent<UIRect>()->AnchoredPosition = {0, 500};
    SceneObject* o = scene.CreateObject("Flare", layer);
    auto* rect = o->AddComponent<UIRect>();
    rect->SizeOffset = {100, 100};
    auto* flare = o->AddComponent<UIFlareHandler>();
    // The speed equals the screen's width of 1080, which makes one sweep last one second. FieldOf
    // reaches the field by its name, so renaming the field means changing the string here too.
    FieldOf<float>(*flare, "_speed") = 1080.0f;
    FieldOf<float>(*flare, "_coolDown") = 0.7f;
    // Switching the component off and on starts its routine afresh, now with the speed and
    // cool-down set above.
    flare->SetEnabled(false);
    flare->SetEnabled(true);
    EXPECT_FLOAT_EQ(rect->WorldPosition().x, 0) << "waits at the left edge";
    EXPECT_FLOAT_EQ(rect->WorldPosition().y, 1460) << "at the height of its parent";
    Run(0.7f);
    Run(0.5f);
    // Once the cool-down of 0.7 is over, half a second at 1080 a second gives 540. The tolerance
    // of 20 pixels is about 0.0185 seconds of travel.
    EXPECT_NEAR(rect->WorldPosition().x, 540, 20) << "half-way after half a second";
    flare->SetEnabled(false);
    flare->SetEnabled(true);
    EXPECT_FLOAT_EQ(rect->WorldPosition().x, 0) << "a fresh routine starts from the left edge";
    // 0.6 seconds is inside the new cool-down of 0.7. Had the earlier routine survived the switch,
    // it would have moved the flare by now.
    Run(0.6f);
    EXPECT_FLOAT_EQ(rect->WorldPosition().x, 0) << "and waits its cool-down; only one routine moves it";
    Run(0.3f);
    EXPECT_GT(rect->WorldPosition().x, 0);
}

TEST_F(HudWidgets, TheBeamsTurnAFullCircleIn36SecondsAtTenDegreesASecond) {
    SceneObject* o = Widget("Beams", {300, 300});
    o->AddComponent<UIBeamsRotation>();
    Run(9.0f);
    // Turning the x axis with the object shows the angle without reading it out of the quaternion:
    // 9 seconds at 10 degrees is 90, which carries (1, 0) to (0, 1), counter-clockwise with y
    // upwards.
    const Vec3 right = o->GetTransform().LocalRotation() * Vec3{1, 0, 0};
    EXPECT_NEAR(right.x, 0, 0.01f) << "a quarter turn in 9 seconds";
    EXPECT_NEAR(right.y, 1, 0.01f);
}

TEST_F(HudWidgets, ABurstFlingsItsBitsOutOnACollectionAndIsGoneAfterItsLife) {
    SceneObject* o = Widget("Burst", {56, 56});
    auto* burst = o->AddComponent<UIBurst>();
    FieldOf<float>(*burst, "_delay") = 0.1f;
    FieldOf<float>(*burst, "_lifeTime") = 0.5f;
    // Straight up, with the spread of 60 shared between both sides: 30 degrees to the left and 30
    // to the right.
    FieldOf<float>(*burst, "_direction") = 90;
    FieldOf<float>(*burst, "_spread") = 60;
    scene.Frame().Run(FRAME_DT);
    // Counts what the burst would draw now by letting it fill a fresh list, so no renderer is
    // needed and no call adds to an earlier count.
    auto drawn = [&] {
        UIDrawList list;
        Rect2 rect = o->FindComponent<UIRect>()->LocalRect();
        burst->AppendQuads({rect, UIFrame{}, 1, 1}, list);
        return list.size();
    };
    burst->Play(0);
    burst->Play(-12);
    // Longer than the delay of 0.1, so a burst wrongly set off by either call would be drawing by
    // now.
    Run(0.2f);
    EXPECT_EQ(drawn(), 0u) << "a restored total sets nothing off";

    burst->Play(13);
    scene.Frame().Run(FRAME_DT);
    EXPECT_EQ(drawn(), 0u) << "it waits its delay";
    Run(0.15f);
    EXPECT_EQ(drawn(), 16u);
    // thrown up within 30 degrees of straight up, then falling back under gravity
    const Vec2 early = burst->BitOffset(3);
    EXPECT_GT(early.y, 0);
    // The offset must lie within 31 degrees of straight up. The extra degree leaves room for
    // gravity, which lowers y and so widens the angle a little.
    EXPECT_LT(std::fabs(early.x), early.y * std::tan(31 * DEG2RAD));
    // Delay and life end 0.6 seconds after Play; with the frames already run, this goes well past
    // that.
    Run(0.6f);
    EXPECT_EQ(drawn(), 0u) << "gone after its life";
}

// The main scene as the generator writes it, at the screen shapes the game must read well at.
struct ScreenShape {
    int width, height;
};

// Loads the shipped scene at one screen shape per test run. The screen gets its size before the
// scene loads, because some components, such as the banner's handler, work out a place from it as
// they are added.
class HudLayout : public ::testing::TestWithParam<ScreenShape> {
protected:
    void SetUp() override {
        scene.SetScreen({GetParam().width, GetParam().height});
        LoadShippedScene(scene);
    }
    // A googletest ASSERT can't be used in a function that returns a value, so a wrong path is
    // recorded as a failure and an empty rectangle is returned; the remaining paths are still
    // checked. An object that is found must have a UIRect.
    Rect2 ScreenRectOf(const char* path) {
        SceneObject* o = scene.Find(path);
        EXPECT_NE(o, nullptr) << path;
        return o ? o->FindComponent<UIRect>()->ScreenRect() : Rect2{};
    }

    Scene scene;
};

// Two rectangles overlap only if they do so on both axes. The comparisons are strict, so
// neighbours sharing an edge are apart: with a from 0 to 10 and b from 10 to 20, 10 < 10 fails.
bool Overlap(const Rect2& a, const Rect2& b) {
    return a.x < b.x + b.Width && b.x < a.x + a.Width && a.y < b.y + b.Height && b.y < a.y + a.Height;
}

// What the player sees with the how-to-play dialogue up and the banner at rest, as --dump-ui lists it.
std::vector<UIElementView> Shown(Scene& scene) {
    SceneObject* bannerObject = scene.Find("HUD/Banner");
    // Sets the banner down in its resting place without playing the flight.
    bannerObject->FindComponent<UIRect>()->AnchoredPosition =
        bannerObject->FindComponent<UICompleteHandler>()->TargetPosition();
    SceneObject* dialogue = scene.Find("HUD/Dialogue");
    dialogue->SetActive(true);
    dialogue->FindComponent<UICanvasGroup>()->Alpha = 1;
    scene.Find("HUD/Dialogue/Box")->GetTransform().SetLocalScale({1, 1, 1});  // its bounce ended
    scene.Find("Menus/Paused")->SetActive(false);                             // the first start's privacy question
    // Read straight after posing, with no frame in between in which a component could move a piece
    // again.
    return scene.Systems().Get<UISystem>().VisibleElements();
}

TEST_P(HudLayout, EveryElementIsOnScreenAndNothingOverlaps) {
    // Called for its effect on the scene; the list is dropped. The ribbon and the dialogue box
    // measured below depend on these poses.
    Shown(scene);
    const float s = scene.Find("HUD")->FindComponent<Canvas>()->ScaleFactor();
    const float w = static_cast<float>(scene.Screen().Width), h = static_cast<float>(scene.Screen().Height);
    // Kept free for the rest of the HUD, in canvas units from the corners: the pause gear, the
    // booster panel in the middle of the right edge and the saw-bonus button.
    struct Named {
        std::string name;
        Rect2 rect;
    };
    // With y growing upwards, the gear's place is at the top left and the saw bonus at the bottom
    // left. At a scale of 1 on 1280 x 720 the gear keeps {0, 610, 104, 110} and the booster panel
    // runs from 270 to 450 in height.
    std::vector<Named> rects = {
        {"reserved pause gear", {0, h - 110 * s, 104 * s, 110 * s}},
        {"reserved booster panel", {w - 190 * s, h * 0.5f - 90 * s, 190 * s, 180 * s}},
        {"reserved saw bonus", {0, 0, 220 * s, 220 * s}},
    };
    for (const char* path : {"HUD/LevelCounter", "HUD/GrassBar", "HUD/StarCounter", "HUD/VegetableCounter",
                             "HUD/HelpButton", "HUD/FrameRate", "HUD/Banner/Ribbon", "HUD/Dialogue/Box"})
        rects.push_back({path, ScreenRectOf(path)});

    for (const Named& r : rects) {
        EXPECT_GE(r.rect.x, -0.5f) << r.name;
        EXPECT_GE(r.rect.y, -0.5f) << r.name;
        EXPECT_LE(r.rect.x + r.rect.Width, w + 0.5f) << r.name;
        EXPECT_LE(r.rect.y + r.rect.Height, h + 0.5f) << r.name;
    }
    // The banner and the dialogue are pop-ups over the HUD (on a narrow screen they cover its
    // edges for their few seconds); the lasting elements are apart.
    auto popUp = [](const std::string& name) {
        return name.find("Banner") != std::string::npos || name.find("Dialogue") != std::string::npos;
    };
    // Starting j after i compares each pair once and no rectangle with itself.
    for (size_t i = 0; i < rects.size(); ++i)
        for (size_t j = i + 1; j < rects.size(); ++j)
            if (!popUp(rects[i].name) && !popUp(rects[j].name)) {
                EXPECT_FALSE(Overlap(rects[i].rect, rects[j].rect)) << rects[i].name << " / " << rects[j].name;
            }
    // Labels stay readable: the big labels are at least 20 pixels tall.
    EXPECT_GE(44 * s, 20.0f);

    // A counter's number starts right of its icon and has room for four digits inside the panel
    // (a DejaVu Sans Bold digit is 0.7 of the font size wide), so it never covers the icon.
    for (const std::string counter : {"HUD/StarCounter", "HUD/VegetableCounter"}) {
        const Rect2 panel = ScreenRectOf(counter.c_str());
        const Rect2 icon = ScreenRectOf((counter + "/Icon").c_str());
        const Rect2 label = ScreenRectOf((counter + "/Label").c_str());
        const auto* text = scene.Find(counter + "/Label")->FindComponent<UIText>();
        EXPECT_FALSE(Overlap(icon, label)) << counter;
        EXPECT_EQ(text->HorizontalAlign, HorizontalAlignment::Left) << counter << " grows away from its icon";
        EXPECT_GE(label.x, icon.x + icon.Width - 0.5f) << counter;
        // For a font size of 30 at scale 1, four digits need 4 x 0.7 x 30 = 84 pixels between the
        // label's left edge and the panel's right edge.
        EXPECT_GE(panel.x + panel.Width - label.x, 4 * 0.7f * text->FontSize * s) << counter;
    }
}

TEST_P(HudLayout, EveryVisibleElementIsOnScreenAndThumbSizedOnAPhone) {
    scene.Frame().Run(1.0f / 60);
    const std::vector<UIElementView> shown = Shown(scene);
    const float w = static_cast<float>(scene.Screen().Width), h = static_cast<float>(scene.Screen().Height);
    // On a phone held upright, buttons of 96 pixels and body text of 28 at 720 pixels across, in
    // proportion at other sizes.
    const bool portrait = h > w;
    // The shorter side sets the proportion: 540 x 1170 gives 0.75, hence buttons of at least 72
    // pixels and texts of at least 21.
    const float phone = std::min(w, h) / 720.0f;
    int buttons = 0, texts = 0;
    for (const UIElementView& e : shown) {
        EXPECT_GE(e.Screen.x, -0.5f) << e.Path;
        EXPECT_GE(e.Screen.y, -0.5f) << e.Path;
        EXPECT_LE(e.Screen.x + e.Screen.Width, w + 0.5f) << e.Path;
        EXPECT_LE(e.Screen.y + e.Screen.Height, h + 0.5f) << e.Path;
        if (!portrait) continue;
        if (std::string(e.Kind) == "button") {
            ++buttons;
            EXPECT_GE(std::min(e.Screen.Width, e.Screen.Height), 96 * phone - 0.01f) << e.Path;
        }
        if (std::string(e.Kind) == "text") {
            ++texts;
            EXPECT_GE(e.TextSize, 28 * phone - 0.01f) << e.Path;
        }
    }
    if (portrait) {
        // The size checks run only on elements that are found. These counts keep the test from
        // passing on an empty list or on changed kind names.
        EXPECT_GE(buttons, 4) << "the gear, the help button, the saw bonus and the dialogue's button";
        EXPECT_GE(texts, 8);
    }
}

// Every panel of the menus, as the player meets them: on screen, and on a phone held upright its
// buttons thumb-sized and its texts readable.
TEST_P(HudLayout, EveryMenuPanelFitsTheScreenWithThumbSizedControls) {
    const float w = static_cast<float>(scene.Screen().Width), h = static_cast<float>(scene.Screen().Height);
    const float phone = std::min(w, h) / 720.0f;
    // Runs a frame so that the panel just opened is the one listed, then checks it. The trace adds
    // the panel's name to each failure, since all panels share these lines.
    auto check = [&](const char* panel) {
        SCOPED_TRACE(panel);
        scene.Frame().Run(1.0f / 60);
        int controls = 0;
        for (const UIElementView& e : scene.Systems().Get<UISystem>().VisibleElements()) {
            // With a start position of 0, rfind can match only at the beginning, so this keeps
            // paths that start with "Menus/" and skips the HUD behind the panel.
            if (e.Path.rfind("Menus/", 0) != 0) continue;
            EXPECT_GE(e.Screen.x, -0.5f) << e.Path;
            EXPECT_GE(e.Screen.y, -0.5f) << e.Path;
            EXPECT_LE(e.Screen.x + e.Screen.Width, w + 0.5f) << e.Path;
            EXPECT_LE(e.Screen.y + e.Screen.Height, h + 0.5f) << e.Path;
            if (h <= w) continue;
            if (std::string(e.Kind) == "button") {
                ++controls;
                EXPECT_GE(std::min(e.Screen.Width, e.Screen.Height), 96 * phone - 0.01f) << e.Path;
            }
            if (std::string(e.Kind) == "text") {
                EXPECT_GE(e.TextSize, 28 * phone - 0.01f) << e.Path;
            }
        }
        if (h > w) {
            EXPECT_GE(controls, 2);
        }
    };
    scene.Frame().Run(1.0f / 60);
    auto* menu = scene.FindFirstActive<PauseMenu>();
    ASSERT_EQ(menu->Showing(), PauseMenu::Panel::Privacy) << "a new install asks first";
    check("privacy");
    // The question must be answered first: Pause leaves the privacy panel standing while it waits.
    // The later calls then follow the player's way from the pause menu through the settings to the
    // reset question.
    menu->AnswerPrivacy();
    menu->Pause();
    check("pause");
    menu->OpenSettings();
    check("settings");
    menu->AskReset();
    check("reset");
}

TEST_P(HudLayout, TheBannerFlareShinesOnlyOverTheRibbon) {
    SceneObject* bannerObject = scene.Find("HUD/Banner");
    UIRect* banner = bannerObject->FindComponent<UIRect>();
    const auto* group = scene.Find("HUD/BannerFlare")->FindComponent<UICanvasGroup>();
    const UIRect* ribbon = scene.Find("HUD/Banner/Ribbon")->FindComponent<UIRect>();
    const UIRect* flare = scene.Find("HUD/BannerFlare/Flare")->FindComponent<UIRect>();
    scene.Frame().Run(1.0f / 60);
    scene.FindFirstActive<PauseMenu>()->AnswerPrivacy();  // the first start's question stops game time
    int shining = 0;
    // 240 frames at 60 per second watch four seconds of the flare.
    for (int frame = 0; frame < 240; ++frame) {
        scene.Frame().Run(1.0f / 60);
        // The banner is put back in its resting place after every timed frame. The frame of zero
        // length then gives the components a pass with the banner there, without time going on,
        // before alpha and rectangles are read.
        banner->AnchoredPosition = bannerObject->FindComponent<UICompleteHandler>()->TargetPosition();
        scene.Frame().Run(0);
        if (group->Alpha <= 0.001f) continue;
        ++shining;
        const Rect2 r = ribbon->ScreenRect(), f = flare->ScreenRect();
        EXPECT_GE(f.x, r.x - 0.5f) << "frame " << frame;
        EXPECT_LE(f.x + f.Width, r.x + r.Width + 0.5f) << "frame " << frame;
    }
    // Without this count a flare that never showed would pass, since dark frames are skipped.
    EXPECT_GT(shining, 0) << "the flare crosses the resting banner";
}

// Runs every HudLayout test once per shape. The size becomes the test's suffix, as in 1280x720;
// googletest wants these names unique, so a shape may be listed only once.
INSTANTIATE_TEST_SUITE_P(Screens, HudLayout,
                         ::testing::Values(ScreenShape{1280, 720}, ScreenShape{1920, 1080}, ScreenShape{1024, 768},
                                           ScreenShape{2560, 1080}, ScreenShape{720, 1280}, ScreenShape{1024, 1024},
                                           ScreenShape{1080, 1920}, ScreenShape{540, 1170},
                                           // the browser's phone (390 x 844 at the capped ratio 2) and tablet
                                           ScreenShape{780, 1688}, ScreenShape{2048, 1536}),
                         [](const auto& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

// The desktop layout the game was designed at keeps its places: rectangles in pixels from the top left.
TEST(HudLayoutAt1280x720, KeepsTheDesignedPlaces) {
    Scene scene;
    scene.SetScreen({1280, 720});
    LoadShippedScene(scene);
    scene.Frame().Run(1.0f / 60);
    struct Place {
        const char* path;
        Rect2 rect;
    };
    const Place places[] = {
        {"HUD/Gear", {18, 18, 76, 76}},
        {"HUD/HelpButton", {112, 16, 64, 64}},
        {"HUD/LevelCounter", {480, 12, 320, 56}},
        {"HUD/GrassBar", {410, 76, 460, 34}},
        {"HUD/StarCounter", {1042, 14, 220, 60}},
        {"HUD/VegetableCounter", {1042, 82, 220, 60}},
        {"HUD/SawBonusButton", {24, 546, 150, 150}},
        {"HUD/Dialogue/Box/OkButton", {480, 444, 320, 72}},
    };
    const std::vector<UIElementView> shown = Shown(scene);
    for (const Place& p : places) {
        auto it = std::find_if(shown.begin(), shown.end(), [&](const UIElementView& e) { return e.Path == p.path; });
        // Ends the test before the iterator is read, should an element be absent from the list.
        ASSERT_NE(it, shown.end()) << p.path;
        // Turns the bottom-up rectangle into a distance from the top. The gear, 76 high and 18
        // from the top, has its lower edge at y = 626, and 720 - (626 + 76) = 18.
        const float top = 720 - (it->Screen.y + it->Screen.Height);
        EXPECT_NEAR(it->Screen.x, p.rect.x, 0.5f) << p.path;
        EXPECT_NEAR(top, p.rect.y, 0.5f) << p.path;
        EXPECT_NEAR(it->Screen.Width, p.rect.Width, 0.5f) << p.path;
        EXPECT_NEAR(it->Screen.Height, p.rect.Height, 0.5f) << p.path;
    }
}

}  // namespace
}  // namespace mf::test
