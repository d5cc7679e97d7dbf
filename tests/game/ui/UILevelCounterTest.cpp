// The level number on the HUD: the level being played, shown at once from the saved progress, and
// the next one a little after each completion, with a pop.
#include <gtest/gtest.h>

#include "SavedProgressRig.h"
#include "engine/ui/UIText.h"
#include "game/ui/UICollectableCounter.h"
#include "game/ui/UILevelCounter.h"
#include "tests/support/FieldOf.h"

namespace mf::test {
namespace {

// Puts the label and both counters on one object. No frame is run here, so each test decides when
// the progress is restored and can look at the very first frame.
struct LevelCounterRig : SavedProgressRig {
    explicit LevelCounterRig(SavedProgress saved, float delay = 0.5f) : SavedProgressRig(saved) {
        SceneObject* o = Widget("LevelCounter");
        label = o->AddComponent<UIText>();
        // This content becomes the prefix of the shown text: with 4 levels finished the label
        // reads "LEVEL 5".
        label->Content = "LEVEL ";
        o->AddComponent<UICollectableCounter>();
        counter = o->AddComponent<UILevelCounter>();
        FieldOf<float>(*counter, "_delayDuration") = delay;
        rect = &o->GetTransform();
    }
    float Scale() const { return rect->LocalScale().x; }

    UIText* label = nullptr;
    UILevelCounter* counter = nullptr;
    Transform* rect = nullptr;
};

TEST(UILevelCounter, ShowsTheLevelBeingPlayedFromTheFirstFrameWithoutAPop) {
    struct Case {
        int finished;
        const char* shown;
    };
    // The shown number is the finished count plus one, from a new player's 0 up to a three-digit
    // level.
    for (Case c : {Case{0, "LEVEL 1"}, Case{4, "LEVEL 5"}, Case{99, "LEVEL 100"}}) {
        LevelCounterRig rig({.finishedLevels = c.finished});
        rig.scene.Frame().Run(rig.DT);
        EXPECT_EQ(rig.label->Text(), c.shown) << c.finished << " levels finished";
        EXPECT_FLOAT_EQ(rig.Scale(), 1) << "a restored level does not pop";
    }
}

TEST(UILevelCounter, ShowsTheNextLevelThreeDelaysAfterACompletionWithAPop) {
    struct Case {
        float delay;
        float wait;  // 3 x delay
    };
    for (Case c : {Case{0.5f, 1.5f}, Case{0.2f, 0.6f}}) {
        SCOPED_TRACE(c.delay);
        LevelCounterRig rig({.finishedLevels = 4}, c.delay);
        rig.scene.Frame().Run(rig.DT);
        // The argument is the level just finished, so 5 leads to "LEVEL 6".
        rig.counter->OnLevelComplete(5);
        const double completedAt = rig.scene.GetTime().GameTime;
        while (rig.label->Text() == "LEVEL 5") {
            rig.scene.Frame().Run(rig.DT);
            // Also ends the loop: if the text never changes, the test fails 0.05 s after the due
            // time instead of running forever.
            ASSERT_LT(rig.scene.GetTime().GameTime - completedAt, c.wait + 0.05) << "the next level never showed";
        }
        // The text can change only on a frame, so it may be up to one frame off; the extra 1e-4
        // covers rounding.
        EXPECT_NEAR(rig.scene.GetTime().GameTime - completedAt, c.wait, rig.DT + 1e-4);
        EXPECT_EQ(rig.label->Text(), "LEVEL 6");
        // The loop stops on the very frame the text changed, so the scale is still at its peak.
        EXPECT_FLOAT_EQ(rig.Scale(), UICollectableCounter::POP_SCALE) << "the new level pops";
        rig.Run(0.5f);
        // The pop is only required to come close to 1 by now, not to reach it exactly.
        EXPECT_LT(rig.Scale(), 1.002f);
    }
}

TEST(UILevelCounter, TwoQuickCompletionsEachShowTheirNextLevelInTurn) {
    LevelCounterRig rig({.finishedLevels = 4});
    rig.scene.Frame().Run(rig.DT);
    rig.counter->OnLevelComplete(5);
    rig.Run(0.5f);
    rig.counter->OnLevelComplete(6);  // before the first has shown: neither is cancelled
    rig.Run(0.9f);
    EXPECT_EQ(rig.label->Text(), "LEVEL 5");
    rig.Run(0.2f);
    EXPECT_EQ(rig.label->Text(), "LEVEL 6");
    rig.Run(0.5f);
    EXPECT_EQ(rig.label->Text(), "LEVEL 7");
    rig.Run(2.0f);
    EXPECT_EQ(rig.label->Text(), "LEVEL 7") << "nothing more comes";
}

}  // namespace
}  // namespace mf::test
