// The advertising client: events arrive on the main thread at the frame start and never inside the
// call that caused them; loads run on the worker; showing stops game time and runs the close button,
// the reward countdown and the question before an early close; fault settings; the key stays masked.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <sstream>
#include <thread>

#include "engine/core/Log.h"
#include "engine/scene/Scene.h"
#include "engine/sdk/AdClient.h"
#include "tests/support/FixedStep.h"
#include "tests/support/LogCapture.h"

namespace mf {
namespace {

using test::FRAME_DT;
// Both ids also appear as literal text inside the expected event strings, so changing one means
// changing those as well.
constexpr const char* UNIT_A = "0123456789abcdef";
constexpr const char* UNIT_B = "fedcba9876543210";
const std::string KEY("Zq3v_Wm8-Lk2Tn7Yp4Rs9Xc1Hb6Gd0Fa5Je3Ku8Mo2Ni7Pl4Qr9St1Uv6Wx0Yz5Ab3Cd8Ef2Gh7Ij4Kl9Mn1Q7");

// A provider that answers at once with a one-pixel picture, or fails when told to. It can also be
// held: loads then wait until it is let go, like a slow network.
class FakeProvider : public AdProvider {
public:
    // Held by both the test and the provider, because the provider itself is moved into the client
    // and the test keeps no other way to reach it. Loads run on the worker, so hold and the load
    // results are guarded by the mutex.
    struct Shared {
        std::mutex mutex;
        std::condition_variable cv;
        bool hold = false;
        bool fail = false;
        int loads = 0;
        std::thread::id loadThread;
        std::vector<AdShowStep> steps;
        bool personalised = false;
        std::string key;
    };
    explicit FakeProvider(std::shared_ptr<Shared> s) : _s(std::move(s)) {}

    std::string_view Name() const override { return "fake"; }
    bool Initialise(const AdProviderSetup& setup, AdWorker&, AdError&) override {
        std::lock_guard lock(_s->mutex);
        _s->key = setup.SdkKey;
        return true;
    }
    bool Load(const AdLoadRequest& request, AdCreative& creative, AdError& error) override {
        std::unique_lock lock(_s->mutex);
        // Waiting releases the mutex, which lets the test clear hold in the meantime. With hold
        // already false it passes at once.
        _s->cv.wait(lock, [&] { return !_s->hold; });
        ++_s->loads;
        _s->loadThread = std::this_thread::get_id();
        _s->personalised = request.Personalised;
        if (_s->fail) {
            error.ErrorCode = AdError::NO_FILL;
            error.Message.Set("nothing today");
            return false;
        }
        // The request number gives each creative its own id; the picture is a single red pixel of
        // four bytes.
        creative.Id = "card" + std::to_string(request.RequestNumber);
        creative.Frames.push_back({1, 1, {255, 0, 0, 255}, 0});
        return true;
    }
    // Appends in call order, so a test can compare the whole course of a show at once.
    void OnShowProgress(const AdCreative&, AdFormat, AdShowStep step) override { _s->steps.push_back(step); }

private:
    std::shared_ptr<Shared> _s;
};

// What the game saw, in order, with where and when it saw it.
struct Seen {
    std::vector<std::string> events;
    bool offThread = false;
    bool reentrant = false;
};

class AdClientTest : public ::testing::Test {
protected:
    // Has to run before any other helper, since client is null until then. It subscribes before
    // initialisation starts, so that event is recorded too.
    void Make(AdSettings settings = {}) {
        shared = std::make_shared<FakeProvider::Shared>();
        client = &AdClient::Install(scene, settings, std::make_unique<FakeProvider>(shared));
        Watch(AdFormat::Interstitial, client->InterstitialEvents);
        Watch(AdFormat::Rewarded, client->RewardedEvents);
        client->Initialised.Subscribe(
            [this](const SdkConfiguration& c) { Note("initialised " + std::string(c.ProviderName.View())); });
    }
    // Every watched event passes through here. The two flags are only ever set, so one wrong
    // delivery anywhere in a test is still visible at its end.
    void Note(std::string what) {
        if (std::this_thread::get_id() != mainThread) seen.offThread = true;
        if (insideCall) seen.reentrant = true;
        seen.events.push_back(std::move(what));
    }
    void Watch(AdFormat format, AdFormatEvents& e) {
        // The handlers capture by value because they run long after this function has returned and
        // its locals are gone.
        const std::string f = format == AdFormat::Rewarded ? "rewarded " : "interstitial ";
        e.Loaded.Subscribe([=, this](std::string_view u, const AdInfo&) { Note(f + "loaded " + std::string(u)); });
        e.LoadFailed.Subscribe(
            [=, this](std::string_view u, const AdError&) { Note(f + "load_failed " + std::string(u)); });
        e.Displayed.Subscribe(
            [=, this](std::string_view u, const AdInfo&) { Note(f + "displayed " + std::string(u)); });
        e.DisplayFailed.Subscribe([=, this](std::string_view u, const AdError& err, const AdInfo&) {
            Note(f + "display_failed " + std::string(u) + " " + std::to_string(err.ErrorCode));
        });
        e.Clicked.Subscribe([=, this](std::string_view u, const AdInfo&) { Note(f + "clicked " + std::string(u)); });
        e.Hidden.Subscribe([=, this](std::string_view u, const AdInfo&) { Note(f + "hidden " + std::string(u)); });
        e.RevenuePaid.Subscribe(
            [=, this](std::string_view u, const AdInfo&) { Note(f + "revenue " + std::string(u)); });
        e.RewardReceived.Subscribe([=, this](std::string_view u, const AdReward& r, const AdInfo&) {
            Note(f + "reward " + std::string(u) + " " + std::string(r.Label.View()));
        });
    }
    // Calls into the client as the game would, marking the span in which no event may arrive.
    template <class F>
    void Call(F&& f) {
        // An event raised synchronously by f finds the flag set and is noted as reentrant. Client
        // calls made outside this helper are not watched for that.
        insideCall = true;
        f();
        insideCall = false;
    }
    void Frame(float dt = FRAME_DT) { scene.Frame().Run(dt); }
    void Frames(int n, float dt = FRAME_DT) {
        for (int i = 0; i < n; ++i) Frame(dt);
    }
    // Runs frames until the worker has answered and its answers are delivered.
    void Settle() {
        // Being idle means only that the worker has answered; the frame after it delivers the
        // events. A failed ASSERT leaves just this helper, and the calling test goes on.
        ASSERT_TRUE(client->WaitUntilIdle(10));
        Frame();
    }
    void StartUp() {
        Call([&] {
            client->SetSdkKey(KEY);
            client->Initialise();
        });
        Settle();
        // With FixedLoadFrames set, the answer is held back for a number of frames, so the single
        // frame in Settle may not be enough. The limit of ten keeps a broken start from looping
        // for ever.
        for (int i = 0; i < 10 && !client->IsInitialised(); ++i) Frame();  // fixed load frames
        ASSERT_TRUE(client->IsInitialised());
    }
    void LoadAndSettle(AdFormat format, const char* unit) {
        Call([&] { client->Load(format, unit); });
        Settle();
    }
    // Compares whole strings, so unit, error code and reward label must all match.
    bool SawEvent(const std::string& e) const {
        return std::find(seen.events.begin(), seen.events.end(), e) != seen.events.end();
    }

    Scene scene;
    std::shared_ptr<FakeProvider::Shared> shared;
    AdClient* client = nullptr;
    Seen seen;
    bool insideCall = false;
    // Taken when the fixture is built, on the thread that also runs the test body and its frames.
    std::thread::id mainThread = std::this_thread::get_id();
};

TEST_F(AdClientTest, EventsComeOnTheMainThreadAtTheFrameStartNeverInsideTheCall) {
    Make();
    Call([&] {
        client->SetSdkKey(KEY);
        client->Initialise();
    });
    // Nothing may be reported yet, even if the worker has already finished, because no frame has
    // run.
    EXPECT_TRUE(seen.events.empty());
    Settle();
    EXPECT_EQ(shared->key, KEY);  // the provider gets the key in full
    Call([&] {
        client->LoadInterstitial(UNIT_A);
        client->LoadRewardedAd(UNIT_B);
    });
    // Still only the initialised event: neither load may report from inside its call.
    EXPECT_TRUE(seen.events.size() == 1);
    Settle();
    // A show that cannot happen fails at the next frame, not inside the call.
    Call([&] { client->ShowInterstitial(UNIT_B); });
    // UNIT_B is loaded, but as a rewarded ad, and readiness is kept per format, so the show fails.
    // Had the event come inside the call, it would already be in this count and the difference
    // below would be 0.
    const size_t before = seen.events.size();
    Frame();
    EXPECT_EQ(seen.events.size(), before + 1);
    EXPECT_FALSE(seen.offThread);
    EXPECT_FALSE(seen.reentrant);
    EXPECT_NE(shared->loadThread, mainThread);
    EXPECT_EQ(seen.events, (std::vector<std::string>{"initialised fake", "interstitial loaded 0123456789abcdef",
                                                     "rewarded loaded fedcba9876543210",
                                                     "interstitial display_failed fedcba9876543210 -24"}));
}

TEST_F(AdClientTest, ASlowLoadNeverStallsAFrameAndReportsWhenDone) {
    Make();
    StartUp();
    {
        // Set only after start-up, so that the load below is the one that gets stuck.
        std::lock_guard lock(shared->mutex);
        shared->hold = true;
    }
    Call([&] { client->LoadInterstitial(UNIT_A); });
    // If the load ran on the main thread, it would wait here for a release that only this same
    // thread can give.
    Frames(30);  // the worker is stuck in the provider; frames go on
    EXPECT_FALSE(client->IsInterstitialReady(UNIT_A));
    {
        std::lock_guard lock(shared->mutex);
        shared->hold = false;
    }
    // The lock is released before the wake-up, so the worker can take it and see hold cleared.
    // Settle must come after this, as the worker cannot become idle while held.
    shared->cv.notify_all();
    Settle();
    EXPECT_TRUE(client->IsInterstitialReady(UNIT_A));
    EXPECT_TRUE(SawEvent("interstitial loaded 0123456789abcdef"));
}

TEST_F(AdClientTest, FixedLoadFramesReportExactlyThatManyFramesLater) {
    AdSettings s;
    s.FixedLoadFrames = 4;
    Make(s);
    StartUp();
    for (int run = 0; run < 2; ++run) {
        // No Settle here: it would run a frame of its own and shift the count. Frames 1 to 3 must
        // find the ad not ready and frame 4 ready, and the second run shows that the count begins
        // anew for each load.
        client->LoadRewardedAd(UNIT_B);
        for (int i = 1; i < 4; ++i) {
            Frame();
            EXPECT_FALSE(client->IsRewardedAdReady(UNIT_B)) << "frame " << i;
        }
        Frame();
        EXPECT_TRUE(client->IsRewardedAdReady(UNIT_B));
        client->ShowRewardedAd(UNIT_B);  // use it up, so the next load loads again
        // Closing this early only raises the question; the answer on the next line is what ends
        // the show.
        client->PressClose();
        client->AnswerCloseQuestion(true);
        Frame();
    }
}

TEST_F(AdClientTest, HandlersRunInSubscriptionOrderAndGoneOwnersAreSkipped) {
    Make();
    std::vector<int> order;
    auto owner = std::make_shared<int>(0);
    client->InterstitialEvents.Loaded.Subscribe([&](std::string_view, const AdInfo&) { order.push_back(1); });
    // This handler is tied to owner, the others to nothing. The client must not keep owner alive
    // itself, or the reset below would not silence the handler.
    client->InterstitialEvents.Loaded.Subscribe([&](std::string_view, const AdInfo&) { order.push_back(2); }, owner);
    client->InterstitialEvents.Loaded.Subscribe([&](std::string_view, const AdInfo&) { order.push_back(3); });
    StartUp();
    LoadAndSettle(AdFormat::Interstitial, UNIT_A);
    owner.reset();
    client->ShowInterstitial(UNIT_A);
    // Runs past the five seconds before the close button appears. An earlier press would be
    // ignored and the ad would stay open.
    Frames(int(5.5f / FRAME_DT));
    client->PressClose();
    LoadAndSettle(AdFormat::Interstitial, UNIT_A);
    // The first load calls all three handlers; the second, after the owner is gone, calls only 1
    // and 3.
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 1, 3}));
}

TEST_F(AdClientTest, AnInterstitialStopsGameTimeAndClosesOnlyAfterFiveSeconds) {
    Make();
    StartUp();
    LoadAndSettle(AdFormat::Interstitial, UNIT_A);
    ASSERT_TRUE(client->IsInterstitialReady(UNIT_A));
    const double before = scene.GetTime().GameTime;
    Call([&] { client->ShowInterstitial(UNIT_A); });
    // The show opens inside the call, although its displayed event waits for the next frame.
    ASSERT_NE(client->Showing(), nullptr);
    EXPECT_FALSE(client->IsInterstitialReady(UNIT_A));  // the shown ad is used up
    Frame();
    EXPECT_TRUE(SawEvent("interstitial displayed 0123456789abcdef"));
    EXPECT_TRUE(SawEvent("interstitial revenue 0123456789abcdef"));
    // Together with the frame above this stays just short of five seconds, and the 0.2 s further
    // down goes past it. The button's timer has to run on unscaled time, since game time is
    // stopped for the whole show.
    Frames(int(4.9f / FRAME_DT));
    EXPECT_FALSE(client->Showing()->CloseButtonShown());
    client->PressClose();  // not there yet: nothing happens
    ASSERT_NE(client->Showing(), nullptr);
    Frames(int(0.2f / FRAME_DT));
    EXPECT_TRUE(client->Showing()->CloseButtonShown());
    EXPECT_DOUBLE_EQ(scene.GetTime().GameTime, before);  // game time stood still
    client->PressCreative();
    Frame();
    EXPECT_TRUE(SawEvent("interstitial clicked 0123456789abcdef"));
    Call([&] { client->PressClose(); });
    EXPECT_EQ(client->Showing(), nullptr);
    // Closing takes effect at once, for Showing and for the time scale, but the hidden event
    // follows in the next frame.
    EXPECT_FALSE(SawEvent("interstitial hidden 0123456789abcdef"));
    EXPECT_EQ(scene.GetTime().Scale, 1.0f);
    Frame();
    EXPECT_TRUE(SawEvent("interstitial hidden 0123456789abcdef"));
    EXPECT_GT(scene.GetTime().GameTime, before);
    EXPECT_EQ(shared->steps, (std::vector<AdShowStep>{AdShowStep::Displayed, AdShowStep::Clicked, AdShowStep::Closed}));
    EXPECT_FALSE(seen.reentrant);
}

TEST_F(AdClientTest, ARewardedAdRewardsAtTheEndAndAnEarlyCloseAsksAndGrantsNothing) {
    Make();
    StartUp();
    // Watched to the end.
    LoadAndSettle(AdFormat::Rewarded, UNIT_B);
    client->ShowRewardedAd(UNIT_B);
    // Just short of the 15 second countdown, so there is time left and no reward yet. The next 0.2
    // s cross the end, and the extra frame delivers the event.
    Frames(int(14.9f / FRAME_DT));
    EXPECT_GT(client->Showing()->SecondsLeft(), 0.0f);
    EXPECT_FALSE(SawEvent("rewarded reward fedcba9876543210 booster"));
    Frames(int(0.2f / FRAME_DT));
    Frame();
    EXPECT_TRUE(SawEvent("rewarded reward fedcba9876543210 booster"));
    // The reward comes with the end of the countdown and not with the close, which is still to be
    // pressed.
    EXPECT_TRUE(client->Showing()->CloseButtonShown());
    client->PressClose();
    Frame();
    EXPECT_TRUE(SawEvent("rewarded hidden fedcba9876543210"));

    // Closed early: asked first; "no" keeps watching, "yes" closes with no reward.
    seen.events.clear();
    // The earlier events are cleared first, as the reward from the full viewing would otherwise
    // spoil the last check.
    LoadAndSettle(AdFormat::Rewarded, UNIT_B);
    client->ShowRewardedAd(UNIT_B);
    Frames(int(3 / FRAME_DT));
    client->PressClose();
    ASSERT_NE(client->Showing(), nullptr);
    EXPECT_TRUE(client->Showing()->AskingToClose);
    client->AnswerCloseQuestion(false);
    EXPECT_FALSE(client->Showing()->AskingToClose);
    client->PressClose();
    client->AnswerCloseQuestion(true);
    EXPECT_EQ(client->Showing(), nullptr);
    // Longer than a whole countdown, so a reward timer left running after the early close would
    // show itself.
    Frames(int(20 / FRAME_DT));
    EXPECT_TRUE(SawEvent("rewarded hidden fedcba9876543210"));
    EXPECT_FALSE(SawEvent("rewarded reward fedcba9876543210 booster"));
}

TEST_F(AdClientTest, FaultSettingsFailLoadsAndShows) {
    struct Case {
        float failRate;
        bool showFails;
        const char* expectLoad;
        const char* expectShow;
    };
    for (const Case& c : {Case{1, false, "interstitial load_failed 0123456789abcdef", nullptr},
                          Case{0, true, "interstitial loaded 0123456789abcdef",
                               "interstitial display_failed 0123456789abcdef -9999"}}) {
        // Each case needs its own settings from the start, so it builds a separate scene and
        // client and leaves the fixture's client unset.
        Scene fresh;
        AdSettings s;
        s.LoadFailRate = c.failRate;
        s.ShowFails = c.showFails;
        auto sh = std::make_shared<FakeProvider::Shared>();
        AdClient& ads = AdClient::Install(fresh, s, std::make_unique<FakeProvider>(sh));
        std::vector<std::string> got;
        ads.InterstitialEvents.Loaded.Subscribe(
            [&](std::string_view u, const AdInfo&) { got.push_back("interstitial loaded " + std::string(u)); });
        ads.InterstitialEvents.LoadFailed.Subscribe(
            [&](std::string_view u, const AdError&) { got.push_back("interstitial load_failed " + std::string(u)); });
        ads.InterstitialEvents.DisplayFailed.Subscribe([&](std::string_view u, const AdError& e, const AdInfo&) {
            got.push_back("interstitial display_failed " + std::string(u) + " " + std::to_string(e.ErrorCode));
        });
        ads.Initialise();
        ASSERT_TRUE(ads.WaitUntilIdle(10));
        fresh.Frame().Run(FRAME_DT);
        // Repeated to show that the fault hits each attempt. In the second case every round also
        // has to load again, because the failed show used the ad up.
        for (int i = 0; i < 3; ++i) {
            ads.LoadInterstitial(UNIT_A);
            ASSERT_TRUE(ads.WaitUntilIdle(10));
            fresh.Frame().Run(FRAME_DT);
            ASSERT_FALSE(got.empty());
            // Looks at the newest event only, as got keeps growing over the rounds.
            EXPECT_EQ(got.back(), c.expectLoad);
            if (c.expectShow) {
                ads.ShowInterstitial(UNIT_A);
                // The show fails without ever opening, while its event still waits for the next
                // frame.
                EXPECT_EQ(ads.Showing(), nullptr);
                fresh.Frame().Run(FRAME_DT);
                EXPECT_EQ(got.back(), c.expectShow);
                EXPECT_FALSE(ads.IsInterstitialReady(UNIT_A));  // a failed show uses the ad up
            }
        }
        if (c.failRate == 1) {
            // loads is written by the worker, so it is read under the same lock.
            std::lock_guard lock(sh->mutex);
            EXPECT_EQ(sh->loads, 0);  // injected failures never reach the provider
        }
    }
}

TEST_F(AdClientTest, ConsentTravelsWithEveryRequest) {
    AdSettings s;
    s.Personalised = false;
    Make(s);
    StartUp();
    LoadAndSettle(AdFormat::Interstitial, UNIT_A);
    EXPECT_FALSE(shared->personalised);
    // The fake keeps the flag of its latest load, so the check below speaks for the rewarded
    // request made after this change.
    client->SetPersonalised(true);
    LoadAndSettle(AdFormat::Rewarded, UNIT_B);
    EXPECT_TRUE(shared->personalised);
}

TEST_F(AdClientTest, TheLogRecordsLoadRequestsWithTheirGameTime) {
    Make();
    std::vector<AdLogEntry> log;
    // Set before start-up, which makes the initialised entry the first in the log.
    client->SetLogger([&](const AdLogEntry& e) { log.push_back(e); });
    StartUp();
    // Moves game time well away from zero, so that an entry stamped with zero would be noticed.
    Frames(60);
    client->LoadInterstitial(UNIT_A);
    Settle();
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log[0].Type, AdLogEntry::INITIALISED);
    EXPECT_EQ(log[1].Type, AdLogEntry::LOAD_REQUESTED);
    // Settle ran one frame after the request, so the request was made one FRAME_DT before the
    // present game time.
    EXPECT_NEAR(log[1].GameTime, scene.GetTime().GameTime - FRAME_DT, 1e-4);
    EXPECT_EQ(log[1].AdUnitId.View(), UNIT_A);
    EXPECT_EQ(log[2].Type, AdLogEntry::LOADED);
}

TEST_F(AdClientTest, TheKeyNeverReachesTheLogInFull) {
    // Captures from the lowest level up, so that trace messages are searched as well.
    test::LogCapture capture(spdlog::level::trace);
    Make();
    client->SetSdkKey("short-bad-key-that-is-not-86");
    client->SetSdkKey(KEY);
    client->Initialise();
    client->SetSdkKey(KEY);  // too late: warned about, still masked
    Settle();
    const std::string text = capture.Text();
    // The masked form has to be present; without this the checks below would also pass on an empty
    // log.
    EXPECT_NE(text.find("Zq3v...n1Q7"), std::string::npos) << text;
    EXPECT_EQ(text.find(KEY), std::string::npos);
    // A leading piece longer than the four characters the mask shows would mean that the key was
    // cut short instead of masked.
    EXPECT_EQ(text.find(KEY.substr(0, 9)), std::string::npos);
    EXPECT_EQ(text.find("short-bad-key"), std::string::npos);
}

TEST(AdFormats, KeysAndUnitIdsAreChecked) {
    EXPECT_TRUE(IsWellFormedSdkKey(KEY));
    EXPECT_FALSE(IsWellFormedSdkKey(KEY.substr(1)));
    // Dropping one character and adding another restores the length, so here it is the character
    // "!" that is refused.
    EXPECT_FALSE(IsWellFormedSdkKey(KEY.substr(1) + "!"));
    EXPECT_FALSE(IsWellFormedSdkKey(""));
    struct Case {
        const char* id;
        bool ok;
    };
    // Besides the valid id: upper case, one digit too few, one too many, and a letter outside the
    // hexadecimal digits.
    for (const Case& c :
         {Case{"0123456789abcdef", true}, Case{"0123456789ABCDEF", false}, Case{"0123456789abcde", false},
          Case{"0123456789abcdef0", false}, Case{"0123456789abcdeg", false}})
        EXPECT_EQ(IsWellFormedAdUnitId(c.id), c.ok) << c.id;
    EXPECT_EQ(MaskSdkKey(KEY), "Zq3v...n1Q7");
    // Showing four characters from each end would give away a key this short, so nothing of it is
    // kept.
    EXPECT_EQ(MaskSdkKey("abc"), "****");
}

}  // namespace
}  // namespace mf
