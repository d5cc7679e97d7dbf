// The ad-server provider behind the advertising client, against a test ad server on 127.0.0.1:
// what the game sees (loaded, load failed, displayed, revenue, reward, hidden) and which tracking
// hits reach the server, in order, for each case of the table.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include "TestVideo.h"
#include "VastTestAdServer.h"
#include "engine/scene/Scene.h"
#include "engine/sdk/AdClient.h"
#include "engine/sdk/vast/VastAdProvider.h"
#include "engine/sdk/vast/VastAdServerSetting.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"

namespace mf {
namespace {

using test::VastTestAdServer;

// Every played frame advances by this fixed step instead of wall time, so a point in an ad is
// reached after a set number of frames: 2.5 s is about 150 of them, however slow the machine is.
constexpr float DT = 1.0f / 60.0f;
constexpr const char* UNIT = "0123456789abcdef";
const std::string KEY(86, 'k');
const uint8_t ORANGE[3] = {240, 140, 20};
const uint8_t BLUE[3] = {30, 90, 220};

// Encodes the clip on first use and hands the same bytes to every later test in the process.
// `error` is dropped here; SetUp catches an empty result. The clip has 20 frames of 0.1 s, so it
// lasts 2 s, whatever duration a test's ad document declares.
std::vector<uint8_t>& Video() {
    static std::vector<uint8_t> video = [] {
        std::string error;
        test::TestVideoSpec spec;
        spec.frames = 20;
        return test::MakeTestVideo(spec, error);
    }();
    return video;
}

class VastAdProviderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(Video().empty());
        server.Set("/m/card.png", {200, test::MakeTestPng(64, 36, ORANGE, BLUE), "image/png"});
        server.Set("/m/clip.webm", {200, std::string(Video().begin(), Video().end()), "video/webm"});
        ASSERT_TRUE(server.Start());
    }

    // Builds the provider, hands it to a client on the current scene and records its events.
    // `loadTimeout` and the server's address are read here, so a test that wants another timeout
    // must set it before this call. An ASSERT that fails in here or in the other helpers returns
    // from the helper only; the test body carries on.
    void Install(bool personalised = false) {
        VastProviderSettings settings;
        settings.AdServer = server.Url("/tag/{unit}?lat=[LIMITADTRACKING]");
        settings.Load.TotalTimeout = loadTimeout;
        settings.Load.MediaFolder = media.Path();
        settings.Ping.RetryDelay = std::chrono::milliseconds(10);
        // Collects the pages a click would open, so that no browser starts and a test can compare
        // the addresses.
        settings.OpenUrl = [this](const std::string& url) { opened.push_back(url); };
        auto provider = std::make_unique<VastAdProvider>(settings);
        // The raw pointer is taken before the move below empties `provider`; the tests need it to
        // reach the pinger.
        vast = provider.get();
        AdSettings ads;
        ads.Personalised = personalised;
        client = &AdClient::Install(*scene, ads, std::move(provider));
        for (auto [name, events] :
             {std::pair{"interstitial", &client->InterstitialEvents}, std::pair{"rewarded", &client->RewardedEvents}}) {
            // The handlers outlive this loop, so they copy `f` through `[=]`; a reference to it
            // would dangle after the iteration. The prefix tells the two formats apart in the one
            // `seen` list, as in "rewarded loaded".
            std::string f = std::string(name) + " ";
            events->Loaded.Subscribe([=, this](std::string_view, const AdInfo&) { seen.push_back(f + "loaded"); });
            events->LoadFailed.Subscribe([=, this](std::string_view, const AdError& e) {
                seen.push_back(f + "load_failed");
                lastError = std::string(e.Message.View());
            });
            events->Displayed.Subscribe(
                [=, this](std::string_view, const AdInfo&) { seen.push_back(f + "displayed"); });
            events->Clicked.Subscribe([=, this](std::string_view, const AdInfo&) { seen.push_back(f + "clicked"); });
            events->RevenuePaid.Subscribe([=, this](std::string_view, const AdInfo& info) {
                seen.push_back(f + "revenue");
                revenue = info.Revenue;
                currency = std::string(info.Currency.View());
            });
            events->RewardReceived.Subscribe(
                [=, this](std::string_view, const AdReward&, const AdInfo&) { seen.push_back(f + "reward"); });
            events->Hidden.Subscribe([=, this](std::string_view, const AdInfo&) { seen.push_back(f + "hidden"); });
        }
        client->SetSdkKey(KEY);
        client->Initialise();
        Settle();
        ASSERT_TRUE(client->IsInitialised());
    }
    // Waits for the client's background work and then runs one frame, after which the tests read
    // `seen` and the ready state. It fails if the work is not done within the limit, so it does
    // not suit a load that is meant to hang.
    void Settle() {
        ASSERT_TRUE(client->WaitUntilIdle(10));
        scene->Frame().Run(DT);
    }
    // Plays the ad on screen with a fixed step for `Seconds`, letting the video's worker keep up.
    void Play(float seconds) {
        // Stops early if the ad leaves the screen. Reaching the ad's end does not close it: the ad
        // stays up until a test presses close, so playing 3 s of a 2 s ad still leaves something
        // to check.
        for (float t = 0; t < seconds && client->Showing(); t += DT) {
            const AdShowing* s = client->Showing();
            // Waits for the frame due at the time the next step will reach, since steps run faster
            // than real time and could overtake the decoder. A picture ad has no video and skips
            // the wait.
            if (s->Creative->Video) s->Creative->Video->WaitForFrame(s->Elapsed + DT, 5000);
            scene->Frame().Run(DT);
        }
    }
    void Load(AdFormat format) {
        client->Load(format, UNIT);
        Settle();
    }

    // Declared before `scene`, so the folder is destroyed after it and still exists while the
    // scene shuts down.
    test::TempFolder media{"ad-media"};
    std::chrono::milliseconds loadTimeout{400};
    std::unique_ptr<Scene> scene = std::make_unique<Scene>();
    VastTestAdServer server;
    // `client` and `vast` are set by Install and belong to the scene's lifetime. After
    // `scene.reset()` they dangle until the next Install.
    AdClient* client = nullptr;
    VastAdProvider* vast = nullptr;
    std::vector<std::string> seen;
    std::vector<std::string> opened;
    std::string lastError;
    double revenue = 0;
    std::string currency;
};

// The hits of one unwrapped video ad watched to its end and then closed, in the order they must
// arrive: the impression first, closeLinear last. Watched("q") starts with /t/q/imp and has 8
// entries.
std::vector<std::string> Watched(const std::string& name) {
    std::vector<std::string> out = {"/t/" + name + "/imp"};
    for (const char* e :
         {"creativeView", "start", "firstQuartile", "midpoint", "thirdQuartile", "complete", "closeLinear"}) {
        out.push_back("/t/" + name + "/" + e);
    }
    return out;
}

TEST_F(VastAdProviderTest, TheGameSeesEachCaseAsTheAdServerServedIt) {
    // One row of the table: `serve` sets the server's answers, `events` is the exact list the game
    // must see and `hits` the exact tracking requests. An empty `hits` demands that nothing was
    // pinged.
    struct Case {
        std::string name;
        AdFormat format;
        std::function<void(VastTestAdServer&)> serve;
        std::vector<std::string> events;
        std::vector<std::string> hits;
    };
    // The path without its query is enough to register an answer; the request itself arrives with
    // ?lat= added and is checked in that form below.
    const std::string tag = std::string("/tag/") + UNIT;
    const Case cases[] = {
        // A picture where the linear cannot play: the linear's 403, then the picture's own pings only.
        {"interstitial image",
         AdFormat::Interstitial,
         [&](VastTestAdServer& s) {
             s.Xml(tag, test::InLineDocument("img", test::UNPLAYABLE_MEDIA,
                                             test::NonLinearCreative("img", "/m/card.png", 640, 360), "00:00:02"));
         },
         {"interstitial loaded", "interstitial displayed", "interstitial revenue", "interstitial hidden"},
         {"/t/img/err?c=403", "/t/img/imp", "/t/img/nonLinearView", "/t/img/nonLinearClose"}},
        {"rewarded video",
         AdFormat::Rewarded,
         [&](VastTestAdServer& s) {
             s.Xml(tag, test::InLineDocument("vid", test::VideoCreative("/m/clip.webm", "video/webm", 160, 90), "",
                                             "00:00:02"));
         },
         {"rewarded loaded", "rewarded displayed", "rewarded revenue", "rewarded reward", "rewarded hidden"},
         Watched("vid")},
        {"rewarded through a wrapper chain of 2",
         AdFormat::Rewarded,
         [&](VastTestAdServer& s) {
             // Three documents lead to the clip. The expected hits show how they combine: for an
             // event that several documents track, the outermost wrapper is pinged first and the
             // inline ad last. The wrappers are expected only for the impression, start and
             // complete.
             s.Xml(tag, test::WrapperDocument("w1", "{base}/w2"));
             s.Xml("/w2", test::WrapperDocument("w2", "{base}/inline"));
             s.Xml("/inline", test::InLineDocument("in", test::VideoCreative("/m/clip.webm", "video/webm", 160, 90), "",
                                                   "00:00:02"));
         },
         {"rewarded loaded", "rewarded displayed", "rewarded revenue", "rewarded reward", "rewarded hidden"},
         {"/t/w1/imp", "/t/w2/imp", "/t/in/imp", "/t/in/creativeView", "/t/w1/start", "/t/w2/start", "/t/in/start",
          "/t/in/firstQuartile", "/t/in/midpoint", "/t/in/thirdQuartile", "/t/w1/complete", "/t/w2/complete",
          "/t/in/complete", "/t/in/closeLinear"}},
        {"wrapper loop",
         AdFormat::Interstitial,
         [&](VastTestAdServer& s) { s.Xml(tag, test::WrapperDocument("loop", "{base}" + tag)); },
         {"interstitial load_failed"},
         {"/t/loop/err?c=302"}},
        {"malformed xml",
         AdFormat::Interstitial,
         [&](VastTestAdServer& s) { s.Xml(tag, "<VAST version='3.0'><Ad>"); },
         {"interstitial load_failed"},
         {}},
        {"http 204",
         AdFormat::Rewarded,
         [&](VastTestAdServer& s) {
             s.Set(tag, {204, ""});
         },
         {"rewarded load_failed"},
         {}},
        {"http 500",
         AdFormat::Rewarded,
         [&](VastTestAdServer& s) {
             s.Set(tag, {500, "down", "text/plain"});
         },
         {"rewarded load_failed"},
         {}},
        {"slow server",
         AdFormat::Interstitial,
         [&](VastTestAdServer& s) {
             // The answer is held back for 10 s against a load timeout of 400 ms, so the load
             // fails by timeout long before the document arrives.
             s.Set(tag, {200, "<VAST version='3.0'/>", "application/xml", 10000});
         },
         {"interstitial load_failed"},
         {}},
        {"media 404",
         AdFormat::Interstitial,
         [&](VastTestAdServer& s) {
             // Nothing is registered for /m/gone.mp4. The document itself is good, so its error
             // address is known and gets the 401 ping, unlike the malformed, 204 and 500 cases.
             s.Xml(tag, test::InLineDocument("gone", test::VideoCreative("/m/gone.mp4", "video/mp4", 160, 90), "",
                                             "00:00:02"));
         },
         {"interstitial load_failed"},
         {"/t/gone/err?c=401"}},
    };
    // One client serves all the cases, so whatever a case leaves behind meets the next one. `seen`
    // and the server's log are cleared per case; `lastError`, `revenue` and `currency` are not,
    // and the last two are compared only after an ad has been shown.
    Install();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        seen.clear();
        server.ClearLog();
        c.serve(server);
        Load(c.format);
        // A failed load skips the showing. A load that fails or succeeds against expectation still
        // shows up, because the comparison of `seen` below runs either way.
        if (client->IsReady(c.format, UNIT)) {
            client->Show(c.format, UNIT);
            Play(3);
            ASSERT_TRUE(client->Showing());
            EXPECT_TRUE(client->Showing()->CloseButtonShown());
            client->PressClose();
            // The press takes effect in the next frame, so the step has to come before the check
            // that the ad is gone.
            scene->Frame().Run(DT);
            EXPECT_FALSE(client->Showing());
            EXPECT_NEAR(revenue, 0.0035, 1e-9);  // 3.5 EUR per thousand
            EXPECT_EQ(currency, "EUR");
        }
        // Pings leave in the background. Reading the hits before the pinger is idle could miss the
        // last ones.
        ASSERT_TRUE(vast->Pinger().WaitUntilIdle(std::chrono::seconds(10)));
        EXPECT_EQ(seen, c.events) << lastError;
        EXPECT_EQ(server.Hits(), c.hits);
        ASSERT_FALSE(server.Requests().empty());
        EXPECT_EQ(server.Requests()[0], tag + "?lat=1");  // no consent: contextual only, still requested
        server.Stop();
        // The port must stay the same: the provider was given its ad server address once, in
        // Install, and keeps using it for the next case.
        ASSERT_TRUE(server.Start(server.Port()));
    }
}

TEST_F(VastAdProviderTest, VideoFramesReachTheStreamingTextureOnThePlaybackClock) {
    server.Xml(std::string("/tag/") + UNIT,
               test::InLineDocument("vid", test::VideoCreative("/m/clip.webm", "video/webm", 160, 90), "", "00:00:02"));
    // With personalised ads allowed, the limit-tracking macro becomes 0, where the other tests'
    // default gives 1.
    Install(true);
    Load(AdFormat::Interstitial);
    ASSERT_TRUE(client->IsInterstitialReady(UNIT));
    EXPECT_EQ(server.Requests()[0], std::string("/tag/") + UNIT + "?lat=0");
    client->ShowInterstitial(UNIT);
    const AdShowing* s = client->Showing();
    ASSERT_TRUE(s && s->VideoTexture);
    EXPECT_EQ(s->VideoTexture->Width(), 160);
    // The test video changes colour every 0.1 s; at 1.05 s the texture shows frame 10.
    Play(1.05f);
    // The showing is fetched again rather than reusing `s`, which was taken before the frames ran.
    ASSERT_TRUE(client->Showing());
    const ImageTexture& texture = *client->Showing()->VideoTexture;
    uint8_t want[3];
    test::TestVideoColour(10, 20, want);
    // Row 60, column 40 of a 160-pixel-wide image with 4 bytes per pixel: (60 * 160 + 40) * 4 =
    // byte 38560. The tolerance of 24 per channel allows for lossy video coding. At 1.05 s the
    // clock is in the middle of frame 10, which spans 1.0 to 1.1 s, so a small timing error does
    // not change the expected colour.
    const uint8_t* got = texture.Bytes().data() + (static_cast<size_t>(60) * 160 + 40) * 4;
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], 24) << k;
    // Halfway: the quartiles so far, not the rest. A click pings and opens the page.
    ASSERT_TRUE(vast->Pinger().WaitUntilIdle(std::chrono::seconds(10)));
    // For a 2 s ad the quartiles fall at 0.5, 1.0 and 1.5 s, so at 1.05 s two have passed.
    EXPECT_EQ(server.Hits(), (std::vector<std::string>{"/t/vid/imp", "/t/vid/creativeView", "/t/vid/start",
                                                       "/t/vid/firstQuartile", "/t/vid/midpoint"}));
    client->PressCreative();
    scene->Frame().Run(DT);
    EXPECT_EQ(opened, (std::vector<std::string>{"https://games.example/vid"}));
    // A 2 s ad can be closed once it has run: complete, then closeLinear.
    Play(1.5f);
    client->PressClose();
    scene->Frame().Run(DT);
    ASSERT_TRUE(vast->Pinger().WaitUntilIdle(std::chrono::seconds(10)));
    EXPECT_EQ(server.Count("/t/vid/click"), 1);
    EXPECT_EQ(server.Count("/t/vid/complete"), 1);
    EXPECT_EQ(server.Count("/t/vid/closeLinear"), 1);
    EXPECT_EQ(server.Count("/t/vid/imp"), 1);
}

// The ad declares 20 s and a skip offset of 2 s, so the button must be absent at 1.9 s and present
// at 2.1 s. The first quartile would come at 5 s, so none is expected. Closing before the end
// reports skip in place of complete and closeLinear. That no complete arrives although the clip
// has run its 2 s shows that the declared duration counts.
TEST_F(VastAdProviderTest, SkipOffsetOpensTheCloseButtonEarlyAndClosingSkips) {
    server.Xml(std::string("/tag/") + UNIT,
               test::InLineDocument("skip", test::VideoCreative("/m/clip.webm", "video/webm", 160, 90), "", "00:00:20",
                                    "00:00:02"));
    Install();
    Load(AdFormat::Interstitial);
    client->ShowInterstitial(UNIT);
    Play(1.9f);
    EXPECT_FALSE(client->Showing()->CloseButtonShown());
    Play(0.2f);
    EXPECT_TRUE(client->Showing()->CloseButtonShown());
    client->PressClose();
    scene->Frame().Run(DT);
    ASSERT_TRUE(vast->Pinger().WaitUntilIdle(std::chrono::seconds(10)));
    EXPECT_EQ(server.Hits(),
              (std::vector<std::string>{"/t/skip/imp", "/t/skip/creativeView", "/t/skip/start", "/t/skip/skip"}));
}

TEST_F(VastAdProviderTest, AnAdThatCannotBeSkippedClosesOnlyWhenItCompletes) {
    // 8 s, past the house network's 5 s close button.
    server.Xml(std::string("/tag/") + UNIT,
               test::InLineDocument("ns", test::VideoCreative("/m/clip.webm", "video/webm", 160, 90), "", "00:00:08"));
    Install();
    Load(AdFormat::Interstitial);
    client->ShowInterstitial(UNIT);
    Play(5.5f);
    ASSERT_TRUE(client->Showing());
    EXPECT_FALSE(client->Showing()->CloseButtonShown());
    // A press without a close button must have no effect, neither now nor later: the ad has to be
    // still there at about 8.1 s, when the button appears and a second press closes it.
    client->PressClose();
    scene->Frame().Run(DT);
    ASSERT_TRUE(client->Showing()) << "closed before the end";
    Play(2.6f);
    EXPECT_TRUE(client->Showing()->CloseButtonShown());
    client->PressClose();
    scene->Frame().Run(DT);
    EXPECT_FALSE(client->Showing());
    ASSERT_TRUE(vast->Pinger().WaitUntilIdle(std::chrono::seconds(10)));
    EXPECT_EQ(server.Hits(), Watched("ns"));
}

// At 2.5 s of 8 s only the first quartile, at 2 s, has passed. Leaving takes two steps with a
// frame after each: the press raises the question, and answering true gives up the reward and
// closes the ad. The hits must then end at firstQuartile, with neither skip nor closeLinear.
TEST_F(VastAdProviderTest, ARewardedAdLeftEarlyIsNeitherSkippedNorClosed) {
    server.Xml(
        std::string("/tag/") + UNIT,
        test::InLineDocument("left", test::VideoCreative("/m/clip.webm", "video/webm", 160, 90), "", "00:00:08"));
    Install();
    Load(AdFormat::Rewarded);
    client->ShowRewardedAd(UNIT);
    Play(2.5f);
    client->PressClose();  // asks whether to lose the reward
    scene->Frame().Run(DT);
    client->AnswerCloseQuestion(true);
    scene->Frame().Run(DT);
    EXPECT_FALSE(client->Showing());
    ASSERT_TRUE(vast->Pinger().WaitUntilIdle(std::chrono::seconds(10)));
    EXPECT_EQ(server.Hits(), (std::vector<std::string>{"/t/left/imp", "/t/left/creativeView", "/t/left/start",
                                                       "/t/left/firstQuartile"}));
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "rewarded reward"), 0);
}

TEST_F(VastAdProviderTest, QuittingCancelsALoadAndSendsThePingsStillQueued) {
    const std::string tag = std::string("/tag/") + UNIT;
    // A load waiting on a server that does not answer for 20 s, with a timeout longer than that.
    server.Set(tag, {200, "<VAST version='3.0'/>", "application/xml", 20000});
    loadTimeout = std::chrono::milliseconds(30000);
    Install();
    // Calls the client directly, since the fixture's Load would wait for the load to finish.
    client->Load(AdFormat::Interstitial, UNIT);
    // Makes sure the request has reached the server, so that the quit interrupts a load really in
    // progress.
    ASSERT_TRUE(test::WaitUntil([&] { return !server.Requests().empty(); }));
    const auto before = std::chrono::steady_clock::now();
    scene.reset();
    // The answer takes 20 s and the timeout is 30 s, so finishing within 10 s is possible only if
    // quitting cancels the load.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(10)) << "quitting waited for the load";

    // Pings fired just before quitting go out within the quit budget; each takes a moment, so most are
    // still queued when the game quits.
    scene = std::make_unique<Scene>();
    server.ClearLog();
    // Each of the 8 hits is answered after 50 ms, about 0.4 s in all if they go one after another.
    for (const std::string& hit : Watched("q")) server.Set(hit, {200, "", "image/gif", 50});
    server.Set(tag, {200, test::InLineDocument("q", test::VideoCreative("/m/clip.webm", "video/webm", 160, 90), "",
                                               "00:00:02")});
    loadTimeout = std::chrono::milliseconds(5000);
    Install();
    Load(AdFormat::Interstitial);
    client->ShowInterstitial(UNIT);
    Play(2.1f);
    client->PressClose();
    scene->Frame().Run(DT);
    // There is deliberately no wait for the pinger here: destroying the scene must itself get the
    // queue out. Afterwards only the server is asked, as `vast` is gone.
    scene.reset();
    EXPECT_EQ(server.Hits(), Watched("q"));
}

TEST_F(VastAdProviderTest, PingsThatCannotGoOutWithinTheQuitBudgetAreCountedInAWarning) {
    const std::string tag = std::string("/tag/") + UNIT;
    server.Xml(
        tag, test::InLineDocument("slow", test::VideoCreative("/m/clip.webm", "video/webm", 160, 90), "", "00:00:02"));
    server.Set("/t/slow/imp", {200, "", "image/gif", 20000});  // the impression pixel hangs
    Install();
    Load(AdFormat::Interstitial);
    client->ShowInterstitial(UNIT);
    scene->Frame().Run(DT);
    // The impression must be in flight, and so hanging, before the quit starts. Its answer takes
    // 20 s, twice the limit checked below.
    ASSERT_TRUE(test::WaitUntil([&] { return server.Count("/t/slow/imp") == 1; }));
    // Capturing starts before the scene is destroyed, because the warning is written during that
    // shutdown.
    test::LogCapture log;
    const auto before = std::chrono::steady_clock::now();
    scene.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(10));
    EXPECT_NE(log.Text().find("tracking pings were not sent before quitting"), std::string::npos) << log.Text();
}

TEST(VastAdProvider, TagUrlsAndTheAdServerSetting) {
    EXPECT_EQ(VastAdProvider::TagUrl("http://127.0.0.1:9/tag/{unit}.xml?u={unit}", "0123456789abcdef"),
              "http://127.0.0.1:9/tag/0123456789abcdef.xml?u=0123456789abcdef");
    // The unit is percent-encoded when inserted, so its "&" becomes %26 and cannot begin another
    // query parameter.
    EXPECT_EQ(VastAdProvider::TagUrl("http://h/t?u={unit}", "a b&c"), "http://h/t?u=a%20b%26c");
    for (const char* bad : {"file:///etc/passwd", "ftp://h/tag", "", "127.0.0.1/tag"}) {
        VastProviderSettings settings;
        settings.AdServer = bad;
        VastAdProvider provider(settings);
        AdError error;
        // Discards all posted work. A bad address must therefore be refused by Initialise itself,
        // through its return value and `error`, not by a later task.
        struct NoWorker : AdWorker {
            void Post(std::function<void()>) override {}
        } worker;
        EXPECT_FALSE(provider.Initialise({}, worker, error)) << bad;
        EXPECT_NE(error.ErrorCode, AdError::NONE) << bad;
    }
}

}  // namespace
}  // namespace mf

namespace mf {
namespace {

TEST(VastAdServerSetting, CommandLineOverTheSettingsFileAndBadValuesNamed) {
    // The process id in the name keeps test processes running at the same time out of each other's
    // folder.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("mowfield_ads_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::filesystem::path file = dir / "ads.json";
    // `problem` says whether a message is expected. A missing file or a file without the entry is
    // normal and leaves the address empty with no message; a bad value also leaves it empty but
    // must be reported.
    struct Case {
        const char* name;
        std::optional<std::string> arg;
        const char* fileText;  // nullptr: no file
        std::string url;
        bool problem;
    };
    const Case cases[] = {
        {"nothing: house network", std::nullopt, nullptr, "", false},
        {"file entry", std::nullopt, R"({"ad_server": "https://ads.example/vast?u={unit}"})",
         "https://ads.example/vast?u={unit}", false},
        {"command line wins", std::string("http://127.0.0.1:9/t/{unit}"), R"({"ad_server": "https://ads.example/"})",
         "http://127.0.0.1:9/t/{unit}", false},
        {"file without the entry", std::nullopt, R"({"other": 1})", "", false},
        {"broken file", std::nullopt, "{\"ad_server\": ", "", true},
        {"not a string", std::nullopt, R"({"ad_server": 7})", "", true},
        {"file scheme in the file", std::nullopt, R"({"ad_server": "file:///etc/passwd"})", "", true},
        {"ftp on the command line", std::string("ftp://127.0.0.1/tag"), nullptr, "", true},
    };
    for (const Case& c : cases) {
        // Removes the previous case's file, otherwise a case with no file would read the old one.
        std::filesystem::remove(file);
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the setting is read.
        if (c.fileText) std::ofstream(file) << c.fileText;
        VastAdServerSetting s = ResolveAdServerSetting(c.arg, file);
        EXPECT_EQ(s.Url, c.url) << c.name;
        EXPECT_EQ(!s.Problem.empty(), c.problem) << c.name << ": " << s.Problem;
        // When the bad value came from the file, the message must name that file so the user knows
        // what to edit. For a bad command line only the presence of a message is checked.
        if (c.problem && !c.arg) {
            EXPECT_NE(s.Problem.find(file.string()), std::string::npos) << c.name;
        }
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace mf
