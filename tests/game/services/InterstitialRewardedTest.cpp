// Interstitial and Rewarded: the start-up order, the retry back-off in game time, the showing rule,
// the reloads after a close and after a failed display.
#include "AdsRig.h"

namespace mf::test {
namespace {

constexpr const char* INTERSTITIAL_UNIT = "8b961f83c3169009";

class InterstitialRewardedTest : public AdsRig {};

TEST_F(InterstitialRewardedTest, StartUpHandsTheKeyOverThenSetsUpInterstitialsThenRewardedAds) {
    Build();
    Frame();
    EXPECT_FALSE(client->IsInitialised());
    EXPECT_EQ(client->InterstitialEvents.Loaded.HandlerCount(), 0);
    Frame();  // the initialised event
    ASSERT_TRUE(client->IsInitialised());
    EXPECT_EQ(client->InterstitialEvents.Loaded.HandlerCount(), 1);
    EXPECT_EQ(client->InterstitialEvents.DisplayFailed.HandlerCount(), 1);
    EXPECT_EQ(client->InterstitialEvents.RevenuePaid.HandlerCount(), 0);
    // The panel subscribed to loaded and reward received of its own; Rewarded to all eight.
    EXPECT_EQ(client->RewardedEvents.Loaded.HandlerCount(), 2);
    EXPECT_EQ(client->RewardedEvents.RewardReceived.HandlerCount(), 2);
    EXPECT_EQ(client->RewardedEvents.RevenuePaid.HandlerCount(), 1);
    std::vector<AdFormat> order;
    for (const AdLogEntry& e : log)
        if (e.Type == AdLogEntry::LOAD_REQUESTED) order.push_back(e.Format);
    EXPECT_EQ(order, (std::vector<AdFormat>{AdFormat::Interstitial, AdFormat::Rewarded}));
    EXPECT_EQ(std::string(log[1].AdUnitId.View()), INTERSTITIAL_UNIT);
    Frame();
    EXPECT_TRUE(client->IsInterstitialReady(interstitial->adUnitId));
    EXPECT_TRUE(client->IsRewardedAdReady(Rewarded::adUnitId));
}

// The delays between consecutive load requests, for a script of outcomes (false: failure).
struct BackOffCase {
    AdFormat format;
    std::vector<bool> outcomes;
    std::vector<double> delays;  // between successive requests after the first
};

class BackOffTest : public AdsRig, public ::testing::WithParamInterface<BackOffCase> {};

TEST_P(BackOffTest, FailedLoadsRetryAfterTwoFourEightUpToSixtyFourSecondsOfGameTime) {
    const BackOffCase& c = GetParam();
    Build();
    {
        std::lock_guard lock(script->mutex);
        script->outcomes[static_cast<int>(c.format)].assign(c.outcomes.begin(), c.outcomes.end());
    }
    int& attempts = c.format == AdFormat::Interstitial ? interstitial->retryAttempt : rewarded->retryAttempt;
    // A success resets the count; the test then asks for the next load as a close would.
    size_t successes = 0;
    for (int i = 0; i < 20000 && LoadTimes(c.format).size() < c.delays.size() + 1; ++i) {
        Frame();
        const int loaded = Count(AdLogEntry::LOADED, c.format);
        if (loaded > static_cast<int>(successes)) {
            successes = loaded;
            EXPECT_EQ(attempts, 0);
            if (c.format == AdFormat::Interstitial)
                client->ShowInterstitial(INTERSTITIAL_UNIT);
            else
                client->ShowRewardedAd(Rewarded::adUnitId);
            client->PressClose();
            client->AnswerCloseQuestion(true);
            for (int k = 0; k < 400 && client->Showing(); ++k) {
                Frame();
                client->PressClose();
            }
        }
    }
    const std::vector<double> t = LoadTimes(c.format);
    ASSERT_EQ(t.size(), c.delays.size() + 1);
    for (size_t i = 0; i < c.delays.size(); ++i)
        EXPECT_NEAR(t[i + 1] - t[i], c.delays[i], 2.5 * DT) << "request " << i + 1;
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, BackOffTest,
    ::testing::Values(
        // Seven failures in a row.
        BackOffCase{
            AdFormat::Rewarded, {false, false, false, false, false, false, false, true}, {2, 4, 8, 16, 32, 64, 64}},
        // Three failures, a success (closed at once: the reload follows the close), a failure.
        BackOffCase{AdFormat::Interstitial, {false, false, false, true, false, true}, {2, 4, 8, 0, 2}},
        // Failure, failure, success, failure.
        BackOffCase{AdFormat::Rewarded, {false, false, true, false, true}, {2, 4, 0, 2}}));

struct ShowCase {
    float timer;
    bool firstBooster;
    int fieldIndex;
    bool ready;
    bool shows;
};

class ShowingRuleTest : public AdsRig, public ::testing::WithParamInterface<ShowCase> {};

TEST_P(ShowingRuleTest, NeedsAReadyAdNoFreeBoosterCompletionAndMoreThanThirtySeconds) {
    const ShowCase& c = GetParam();
    Build();
    if (!c.ready) {
        std::lock_guard lock(script->mutex);
        script->outcomes[0].push_back(false);
    }
    Frames(3);
    level->IsFirstBooster = c.firstBooster;
    level->LevelTimer = c.timer;
    level->CurrentFieldIndex = c.fieldIndex;
    interstitial->OnLevelCompleted(c.fieldIndex + 1);
    EXPECT_EQ(client->Showing() != nullptr, c.shows);
}

INSTANTIATE_TEST_SUITE_P(Cases, ShowingRuleTest,
                         ::testing::Values(ShowCase{30.0f, false, 5, true, false},
                                           ShowCase{30.01f, false, 5, true, true}, ShowCase{45, false, 5, false, false},
                                           ShowCase{45, true, 2, true, false}, ShowCase{45, true, 1, true, true},
                                           ShowCase{45, false, 2, true, true}));

TEST_F(InterstitialRewardedTest, ClosingReloadsAtOnceAndRestartsTheTimer) {
    Build();
    Frames(3);
    level->LevelTimer = 40;
    interstitial->OnLevelCompleted(1);
    ASSERT_NE(client->Showing(), nullptr);
    const size_t requests = LoadTimes(AdFormat::Interstitial).size();
    const float timerDuringAd = level->LevelTimer;
    Seconds(3);
    EXPECT_FLOAT_EQ(level->LevelTimer, timerDuringAd);  // game time stood still
    WatchAndClose();
    EXPECT_EQ(LoadTimes(AdFormat::Interstitial).size(), requests + 1);
    EXPECT_LT(level->LevelTimer, 2 * DT);
    // Levels completed within the next 30 s show nothing; the first one after does.
    Frame();
    Seconds(29);
    interstitial->OnLevelCompleted(2);
    EXPECT_EQ(client->Showing(), nullptr);
    Seconds(1.2f);
    interstitial->OnLevelCompleted(3);
    EXPECT_NE(client->Showing(), nullptr);
}

TEST_F(InterstitialRewardedTest, ADisplayFailureReloadsAtOnceWithoutTouchingTheCountOrTheTimer) {
    AdSettings s;
    s.ShowFails = true;
    Build(s);
    Frames(3);
    interstitial->retryAttempt = 3;  // as if the last loads had failed (a success would reset it)
    rewarded->retryAttempt = 2;
    const size_t before[2] = {LoadTimes(AdFormat::Interstitial).size(), LoadTimes(AdFormat::Rewarded).size()};
    level->LevelTimer = 50;
    client->ShowInterstitial(interstitial->adUnitId);
    client->ShowRewardedAd(Rewarded::adUnitId);
    Frame();
    EXPECT_EQ(LoadTimes(AdFormat::Interstitial).size(), before[0] + 1);
    EXPECT_EQ(LoadTimes(AdFormat::Rewarded).size(), before[1] + 1);
    EXPECT_EQ(interstitial->retryAttempt, 3);
    EXPECT_EQ(rewarded->retryAttempt, 2);
    EXPECT_GT(level->LevelTimer, 50);
}

TEST_F(InterstitialRewardedTest, ClosingARewardedAdReloadsWhetherOrNotItRewarded) {
    Build();
    Frames(3);
    for (bool watchToEnd : {true, false}) {
        const size_t before = LoadTimes(AdFormat::Rewarded).size();
        client->ShowRewardedAd(Rewarded::adUnitId);
        Frame();
        if (watchToEnd) {
            WatchAndClose();
        } else {
            client->PressClose();
            client->AnswerCloseQuestion(true);
            Frame();
        }
        EXPECT_EQ(LoadTimes(AdFormat::Rewarded).size(), before + 1) << watchToEnd;
        Frames(2);
    }
}

}  // namespace
}  // namespace mf::test
