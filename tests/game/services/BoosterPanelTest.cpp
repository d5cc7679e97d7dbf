// The booster panel: the free booster on the third field of a run, rewarded boosters after a
// watched ad, the slides, the countdown, and what it does to the interstitial's clock.
#include "AdsRig.h"
#include "tests/support/AllocationCounter.h"

namespace mf::test {
namespace {

class BoosterPanelTest : public AdsRig {
protected:
    // Runs frames until the booster ends, collecting the labels shown on the way.
    std::vector<std::string> RunBooster() {
        std::vector<std::string> labels;
        for (int i = 0; i < 4000 && handler->Boosting(); ++i) {
            if (labels.empty() || labels.back() != label->Text()) labels.push_back(label->Text());
            Frame();
        }
        return labels;
    }
    bool Offering() const { return activate->GetObject().ActiveSelf() && !face->GetObject().ActiveSelf(); }
};

TEST_F(BoosterPanelTest, TheFreeBoosterComesOnTheThirdFieldAndCountsThirtyDownToOne) {
    Build();
    Frames(3);  // a rewarded ad is ready by now: while the free booster is to come it stays hidden
    EXPECT_FLOAT_EQ(panelRect->AnchoredPosition.x, UIBoosterHandler::HIDDEN_X);
    EXPECT_TRUE(Offering());
    EXPECT_FLOAT_EQ(outline->Color.a, 1);

    CompleteField(0);  // the first completion of a run shows an interstitial (the timer starts at 30)
    WatchAndClose();
    CompleteField(1);
    EXPECT_EQ(client->Showing(), nullptr);
    Frame();
    EXPECT_TRUE(boosts.values.empty());
    EXPECT_TRUE(level->IsFirstBooster);
    level->LevelTimer = 55;
    CompleteField(2);
    EXPECT_EQ(boosts.values, (std::vector<bool>{true}));
    EXPECT_FALSE(level->IsFirstBooster);
    EXPECT_EQ(level->LevelTimer, 0);
    EXPECT_EQ(client->Showing(), nullptr);  // no interstitial on this completion
    EXPECT_EQ(label->Text(), "30");
    EXPECT_FALSE(Offering());
    EXPECT_FLOAT_EQ(outline->Color.a, 0.6f);

    // The slide in takes 2 seconds and ends at -10.
    Seconds(1);
    EXPECT_GT(panelRect->AnchoredPosition.x, -10);
    EXPECT_LT(panelRect->AnchoredPosition.x, UIBoosterHandler::HIDDEN_X);
    Seconds(1.1f);
    EXPECT_FLOAT_EQ(panelRect->AnchoredPosition.x, -10);

    std::vector<std::string> labels = RunBooster();
    std::vector<std::string> expected;
    for (int n = 28; n >= 1; --n) expected.push_back(std::to_string(n));  // 30 and 29 went by above
    EXPECT_EQ(labels, expected);
    EXPECT_EQ(boosts.values, (std::vector<bool>{true, false}));
}

TEST_F(BoosterPanelTest, WithoutARewardedAdThePanelSlidesOutAndTheButtonComesBackOffScreen) {
    Build();
    {
        std::lock_guard lock(script->mutex);
        for (int i = 0; i < 10; ++i) script->outcomes[1].push_back(false);
    }
    Frames(3);
    CompleteField(2);
    RunBooster();
    EXPECT_FALSE(Offering());
    Seconds(1);
    EXPECT_GT(panelRect->AnchoredPosition.x, -10);
    EXPECT_FALSE(Offering());
    Seconds(1.1f);
    EXPECT_FLOAT_EQ(panelRect->AnchoredPosition.x, UIBoosterHandler::HIDDEN_X);
    EXPECT_TRUE(Offering());
}

TEST_F(BoosterPanelTest, ARewardedAdReadyAtTheEndKeepsThePanelAndAWatchedAdStartsTheNextBooster) {
    Build();
    Frames(3);
    CompleteField(2);
    RunBooster();
    Seconds(2.1f);
    EXPECT_FLOAT_EQ(panelRect->AnchoredPosition.x, -10);
    ASSERT_TRUE(Offering());

    // Closed early: nothing.
    activate->Click();
    Frame();
    ASSERT_NE(client->Showing(), nullptr);
    client->PressClose();
    client->AnswerCloseQuestion(true);
    Frames(3);
    EXPECT_EQ(boosts.values.size(), 2u);
    EXPECT_TRUE(Offering());

    // Watched to the reward: the booster starts and the interstitial clock restarts.
    Frames(3);
    activate->Click();
    level->LevelTimer = 70;
    WatchAndClose();
    EXPECT_EQ(boosts.values, (std::vector<bool>{true, false, true}));
    EXPECT_LT(level->LevelTimer, 0.5f);
    EXPECT_FALSE(Offering());
    EXPECT_TRUE(handler->Boosting());
}

TEST_F(BoosterPanelTest, ALoadBringsThePanelInOnlyOnceTheFreeBoosterIsUsed) {
    Build();
    {
        std::lock_guard lock(script->mutex);
        script->outcomes[1] = {false};  // the first rewarded load fails; the retry in 2 s fills
    }
    Frames(3);
    level->IsFirstBooster = true;
    Seconds(3);
    EXPECT_FLOAT_EQ(panelRect->AnchoredPosition.x, UIBoosterHandler::HIDDEN_X);

    EXPECT_TRUE(client->IsRewardedAdReady(Rewarded::adUnitId));

    // With the free booster used, the next load slides the panel in.
    level->IsFirstBooster = false;
    client->ShowRewardedAd(Rewarded::adUnitId);
    Frame();
    client->PressClose();
    client->AnswerCloseQuestion(true);
    Frames(3);
    EXPECT_LT(panelRect->AnchoredPosition.x, UIBoosterHandler::HIDDEN_X);
    Seconds(2.1f);
    EXPECT_FLOAT_EQ(panelRect->AnchoredPosition.x, -10);
    EXPECT_TRUE(boosts.values.empty());
}

TEST_F(BoosterPanelTest, PressingWithNoAdReadyStillAsksAndTheDisplayFailureReloads) {
    Build();
    {
        std::lock_guard lock(script->mutex);
        script->outcomes[1] = {false, false, false};
    }
    Frames(3);
    level->IsFirstBooster = false;
    const size_t before = LoadTimes(AdFormat::Rewarded).size();
    activate->Click();
    Frame();
    EXPECT_EQ(Count(AdLogEntry::DISPLAY_FAILED, AdFormat::Rewarded), 1);
    EXPECT_EQ(LoadTimes(AdFormat::Rewarded).size(), before + 1);
    EXPECT_TRUE(Offering());
    EXPECT_TRUE(boosts.values.empty());
}

TEST_F(BoosterPanelTest, WithTheInterstitialHeardFirstTheFreeBoosterCompletionStillShowsNone) {
    // The other order is the one CompleteField uses by default (the first test).
    Build();
    Frames(3);
    level->LevelTimer = 90;
    CompleteField(2, true);
    EXPECT_EQ(client->Showing(), nullptr);
    EXPECT_EQ(boosts.values, (std::vector<bool>{true}));
}

TEST_F(BoosterPanelTest, ABoosterAllocatesNothingOnceTheGameHasWarmedUp) {
    Build();
    Frames(3);
    CompleteField(2);  // the free booster warms the routines up
    RunBooster();
    Seconds(2.1f);
    // A rewarded booster: the ad opens and closes (those frames may allocate), the booster runs.
    activate->Click();
    WatchAndClose();
    Frames(2);
    ASSERT_TRUE(handler->Boosting());
    AllocationCounter counter;
    for (int i = 0; i < 4000 && handler->Boosting(); ++i) Frame();
    Seconds(2.1f);
    EXPECT_EQ(counter.Count(), 0u);
}

TEST(BoosterCountdown, ShowsTheSecondUnderWayAndNeverZero) {
    for (auto [r, shown] : {std::pair{30.0f, 30}, {29.98f, 30}, {29.0f, 29}, {0.5f, 1}, {0.0f, 1}, {-0.01f, 1}})
        EXPECT_EQ(UIBoosterHandler::CountdownLabel(r), shown) << r;
}

TEST_F(BoosterPanelTest, TheBonusButtonWorksFromTwentyFiveStars) {
    Build();
    SceneObject* o = scene.CreateObject("Bonus");
    UIButton* button = o->AddComponent<UIButton>();
    UIBonusAvailable* bonus = o->AddComponent<UIBonusAvailable>();
    for (auto [stars, usable] : {std::pair{24, false}, {25, true}, {-30, true}, {0, false}, {-24, false}}) {
        bonus->OnStarCollect(stars);
        EXPECT_EQ(button->Interactable, usable) << stars;
    }
}

}  // namespace
}  // namespace mf::test
