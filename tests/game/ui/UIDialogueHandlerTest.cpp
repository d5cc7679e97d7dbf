// The how-to dialogue: it fades and bounces in each time it is switched on, closes with a fade and
// switches itself off, lays itself out by whether the free booster was taken, and its opener shows
// it on a player's very first field and from the "?" button.
#include <gtest/gtest.h>

#include <vector>

#include "SavedProgressRig.h"
#include "engine/ui/UICanvasGroup.h"
#include "engine/ui/UIText.h"
#include "game/ui/UIDialogueHandler.h"
#include "game/ui/UIDialogueOpener.h"
#include "tests/support/FieldOf.h"

namespace mf::test {
namespace {

// The dialogue as the HUD builds it: a switched-off object with a canvas group (see-through, not
// interactable), its box as the first child holding the text, and a booster line kept off.
struct DialogueRig : SavedProgressRig {
    // The object is switched off before the handler is added, so the first switch-on comes from
    // the test, after the handler's fields are filled and the progress is restored.
    explicit DialogueRig(SavedProgress saved = {}) : SavedProgressRig(saved) {
        dialogue = Widget("Dialogue");
        dialogue->SetActive(false);
        group = dialogue->AddComponent<UICanvasGroup>();
        group->Alpha = 0;
        group->Interactable = false;
        box = Widget("Box", dialogue);
        text = Widget("Text", box)->AddComponent<UIText>();
        extra = Widget("BoosterLine", box);
        extra->SetActive(false);
        handler = dialogue->AddComponent<UIDialogueHandler>();
        // FieldOf casts the field's address without checking its type, so the template argument
        // must match the handler's own declaration; a wrong name throws instead.
        FieldOf<Ref<UIText>>(*handler, "_text") = text;
        FieldOf<std::vector<Ref<UIRect>>>(*handler, "_firstTimeInactive") = {extra->FindComponent<UIRect>()};
        scene.Frame().Run(DT);  // the level manager restores the progress
    }
    // Reads x alone, which stands for the whole scale in these tests.
    float BoxScale() const { return box->GetTransform().LocalScale().x; }

    SceneObject* dialogue = nullptr;
    UICanvasGroup* group = nullptr;
    SceneObject* box = nullptr;
    UIText* text = nullptr;
    SceneObject* extra = nullptr;
    UIDialogueHandler* handler = nullptr;
};

TEST(UIDialogueHandler, FadesInWhileTheBoxBouncesThenTakesPresses) {
    DialogueRig rig;
    // No frame runs between this and the next two checks, so the handler has to set the starting
    // alpha and scale within the switch-on itself.
    rig.dialogue->SetActive(true);
    EXPECT_FLOAT_EQ(rig.group->Alpha, 0) << "the first step shows the start of the fade";
    EXPECT_FLOAT_EQ(rig.BoxScale(), UIDialogueHandler::SMALL_SCALE);
    float alpha = 0, scale = rig.BoxScale(), biggest = 0;
    // Thirty frames make 0.5 s, enough for both the fade and the longer bounce to finish.
    for (int frame = 0; frame < 30; ++frame) {
        rig.scene.Frame().Run(rig.DT);
        // Not strictly greater, because alpha stays at 1 once the fade is over while the bounce
        // goes on.
        EXPECT_GE(rig.group->Alpha, alpha) << "frame " << frame;
        alpha = rig.group->Alpha;
        biggest = std::max(biggest, rig.BoxScale());
        // Frames 0 to 22 are the first 23 steps, about 0.38 s. From frame 23 on nothing is checked
        // until the loop ends, which leaves the bounce room to finish.
        if (frame < 23) {
            EXPECT_FALSE(rig.group->Interactable) << "not before the bounce ends, frame " << frame;
        }
        // The index starts at 0, so frame 11 is the twelfth step: 12 / 60 = 0.2 s.
        if (frame == 11) {
            EXPECT_FLOAT_EQ(alpha, 1) << "the fade takes 0.2 s";
        }
        scale = rig.BoxScale();
    }
    // Some frame has to land exactly on the peak; a bounce that steps over it between two frames
    // fails here.
    EXPECT_FLOAT_EQ(biggest, UIDialogueHandler::BIG_SCALE) << "the box grows past its size";
    EXPECT_FLOAT_EQ(scale, 1) << "and settles at it";
    EXPECT_TRUE(rig.group->Interactable);
}

TEST(UIDialogueHandler, ClosingBlocksPressesAtOnceFadesOutAndSwitchesItOff) {
    DialogueRig rig;
    rig.dialogue->SetActive(true);
    // Lets the appearance finish, so closing starts from full alpha with presses allowed.
    rig.Run(0.5f);
    rig.handler->Diasable();
    EXPECT_FALSE(rig.group->Interactable) << "a second press cannot land while it fades";
    float alpha = rig.group->Alpha;
    // Eleven frames are about 0.18 s, just short of the end of the fade, so the object must still
    // be on after each of them. The 0.1 s run after the loop carries it past the end.
    for (int frame = 0; frame < 11; ++frame) {
        rig.scene.Frame().Run(rig.DT);
        // Strictly less, unlike the fade in: the first frame after closing must already lower
        // alpha.
        EXPECT_LT(rig.group->Alpha, alpha) << "frame " << frame;
        alpha = rig.group->Alpha;
        EXPECT_TRUE(rig.dialogue->ActiveSelf());
    }
    rig.Run(0.1f);
    EXPECT_FLOAT_EQ(rig.group->Alpha, 0);
    EXPECT_FALSE(rig.dialogue->ActiveSelf());

    // Shown again, it comes back the same way.
    rig.dialogue->SetActive(true);
    // Checked before any frame runs, so a second switch-on has to reset the box just as the first
    // one did.
    EXPECT_FLOAT_EQ(rig.BoxScale(), UIDialogueHandler::SMALL_SCALE);
    rig.Run(0.5f);
    EXPECT_FLOAT_EQ(rig.group->Alpha, 1);
    EXPECT_TRUE(rig.group->Interactable);
}

TEST(UIDialogueHandler, ClosingWhileItAppearsEndsEveryRoutineWithTheObject) {
    DialogueRig rig;
    rig.dialogue->SetActive(true);
    // Stops halfway through the 0.2 s fade and well before the bounce ends, so both are still
    // running when the closing begins.
    rig.Run(0.1f);
    rig.handler->Diasable();
    rig.Run(0.3f);
    EXPECT_FALSE(rig.dialogue->ActiveSelf());
    EXPECT_FLOAT_EQ(rig.group->Alpha, 0);
    // Where the bounce stopped is not fixed by this test; what matters is that the value no longer
    // moves.
    const float scale = rig.BoxScale();
    // Longer than the whole appearance, so a routine that outlived the object would show its
    // effect by now.
    rig.Run(0.5f);
    EXPECT_FLOAT_EQ(rig.group->Alpha, 0) << "the appearing fade ended with the object";
    EXPECT_FLOAT_EQ(rig.BoxScale(), scale) << "so did the bounce";
    // A bounce that ran to its end would have allowed presses again, as the first test shows.
    EXPECT_FALSE(rig.group->Interactable);
}

TEST(UIDialogueHandler, OnceTheFreeBoosterIsTakenItShowsTheExtraLineAndCentresItsText) {
    struct Case {
        bool firstBoosterToCome;
        HorizontalAlignment alignment;
        bool extraShown;
    };
    for (Case c : {Case{true, HorizontalAlignment::Left, false}, Case{false, HorizontalAlignment::Center, true}}) {
        SCOPED_TRACE(c.firstBoosterToCome);
        // Each case needs its own rig, because the saved progress goes in through the constructor.
        DialogueRig rig({.firstBoosterToCome = c.firstBoosterToCome});
        rig.dialogue->SetActive(true);
        EXPECT_EQ(rig.text->HorizontalAlign, c.alignment);
        EXPECT_EQ(rig.text->VerticalAlign, VerticalAlignment::Middle);
        // ActiveSelf tells the line's own switch, not its parent's, which is why it can still be
        // true below once the dialogue is off.
        EXPECT_EQ(rig.extra->ActiveSelf(), c.extraShown);
        rig.Run(0.5f);
        rig.handler->Diasable();
        rig.Run(0.5f);
        EXPECT_EQ(rig.extra->ActiveSelf(), c.extraShown) << "closing never hides the extra line";
    }
}

// The base constructor runs first and its frame restores the progress, so the finished levels are
// known before the opener exists. The opener sits on a separate object, since the dialogue's own
// object is off until it is opened.
struct OpenerRig : DialogueRig {
    explicit OpenerRig(SavedProgress saved, bool openOnFirstField = true) : DialogueRig(saved) {
        opener = Widget("HUD")->AddComponent<UIDialogueOpener>();
        FieldOf<Ref<SceneObject>>(*opener, "_dialogue") = dialogue;
        FieldOf<bool>(*opener, "_openOnFirstField") = openOnFirstField;
        // Both fields have to be set before this frame, as the opener decides here whether to show
        // the dialogue.
        scene.Frame().Run(DT);  // the opener starts
    }
    UIDialogueOpener* opener = nullptr;
};

TEST(UIDialogueOpener, OpensByItselfOnlyOnAPlayersFirstField) {
    struct Case {
        int finished;
        bool openOnFirstField;
        bool opened;
    };
    // Only no finished levels together with the flag opens it; the last case shows that a first
    // field alone is not enough.
    for (Case c : {Case{0, true, true}, Case{1, true, false}, Case{7, true, false}, Case{0, false, false}}) {
        OpenerRig rig({.finishedLevels = c.finished}, c.openOnFirstField);
        EXPECT_EQ(rig.dialogue->ActiveSelf(), c.opened)
            << c.finished << " levels finished, opening on the first field " << c.openOnFirstField;
    }
}

TEST(UIDialogueOpener, TheHelpButtonOpensItAgainAndAPressWhileItShowsChangesNothing) {
    // With three levels finished the dialogue stays closed at the start, so what shows it below is
    // the call to Open.
    OpenerRig rig({.finishedLevels = 3});
    ASSERT_FALSE(rig.dialogue->ActiveSelf());
    rig.opener->Open();
    EXPECT_TRUE(rig.dialogue->ActiveSelf());
    rig.Run(0.5f);
    ASSERT_FLOAT_EQ(rig.group->Alpha, 1);
    // No frame is needed before the checks: a restart would put the box back to its small scale at
    // once.
    rig.opener->Open();
    EXPECT_FLOAT_EQ(rig.group->Alpha, 1) << "an open dialogue does not fade in again";
    EXPECT_FLOAT_EQ(rig.BoxScale(), 1);
    EXPECT_TRUE(rig.group->Interactable);

    rig.handler->Diasable();
    rig.Run(0.5f);
    ASSERT_FALSE(rig.dialogue->ActiveSelf());
    rig.opener->Open();
    EXPECT_TRUE(rig.dialogue->ActiveSelf()) << "and it opens again after it was closed";
}

}  // namespace
}  // namespace mf::test
