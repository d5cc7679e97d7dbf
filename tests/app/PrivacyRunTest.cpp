// Runs of the game as the command line starts them, headless on the shipped scene: what a run stores
// and sends while the player has not answered the privacy question, or has said no.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "app/GameHost.h"
#include "app/GameScene.h"
#include "engine/prefs/Prefs.h"
#include "engine/sdk/AdClient.h"
#include "game/ui/GameSettings.h"
#include "tests/support/FixedStep.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestCollector.h"
#include "tests/support/TestHttpServer.h"

namespace mf::test {
namespace {

class PrivacyRun : public ::testing::Test {
protected:
    LaunchOptions Options() const {
        LaunchOptions o;
        o.Headless = true;
        o.FixedDt = FRAME_DT;
        o.Seed = 7;
        o.Save = (folder / "progress.db").string();
        return o;
    }
    // A bot's run that names a collector: the one kind of bot run that may report.
    LaunchOptions BotReportingTo(const TestCollector& collector) const {
        LaunchOptions o = Options();
        o.Autoplay = true;
        o.AnalyticsUrl = collector.Endpoint();
        o.AnalyticsKey = "test-write-key-0123456789";
        return o;
    }
    // Starts a run and plays `frames` frames of it.
    void Play(const LaunchOptions& o, int frames) {
        host = std::make_unique<GameHost>();
        ASSERT_EQ(StartGameHost(o, *host), 0);
        ASSERT_EQ(LoadGameScene(o, *host), 0);
        host->MainScene->Frame().StartPhase();
        for (int i = 0; i < frames; ++i) host->MainScene->Frame().Run(FRAME_DT);
    }
    // Ends the run the way the game does; the analytics client's last send happens here.
    void Quit() {
        host->MainScene->Quit();
        host.reset();
    }
    void Store(std::initializer_list<std::pair<const char*, int>> values) {
        Prefs prefs(folder / "progress.db");
        for (auto& [key, value] : values) prefs.SetInt(key, value);
    }
    bool Stored(const char* key) { return Prefs(folder / "progress.db").HasKey(key); }

    TempFolder folder{"privacy-run"};
    std::unique_ptr<GameHost> host;
};

TEST_F(PrivacyRun, ABotRunAnswersForItselfAndStoresNoAnswer) {
    TestCollector collector;
    ASSERT_TRUE(collector.Up());
    Play(BotReportingTo(collector), 30);
    Quit();
    EXPECT_GE(collector.EventCount(), 1u) << "with --analytics-url the bot's own run reports";
    EXPECT_FALSE(Stored("StatsConsent"));
    EXPECT_FALSE(Stored("AdsConsent"));
}

TEST_F(PrivacyRun, AStoredRefusalSendsNothingEvenInABotRun) {
    TestCollector collector;
    ASSERT_TRUE(collector.Up());
    Store({{"AdsConsent", 0}, {"StatsConsent", 0}});
    Play(BotReportingTo(collector), 30);
    Quit();
    EXPECT_EQ(collector.Requests(), 0);
}

TEST_F(PrivacyRun, AHeadlessRunWithoutTheBotPlaysOnUnanswered) {
    Play(Options(), 120);
    EXPECT_GT(host->MainScene->GetTime().GameTime, 1.5);
    GameSettings* settings = host->MainScene->FindFirstActive<GameSettings>();
    ASSERT_NE(settings, nullptr);
    EXPECT_FALSE(settings->PrivacyAnswered());
    Quit();
    EXPECT_FALSE(Stored("StatsConsent"));
}

TEST_F(PrivacyRun, TheAdServerHearsNothingBeforeThePrivacyAnswer) {
    TestHttpServer server;
    std::atomic<int> hits{0};
    server.Routes().Get(".*", [&](const httplib::Request&, httplib::Response& res) {
        ++hits;
        res.status = 404;
    });
    ASSERT_TRUE(server.Start());
    LaunchOptions o = Options();
    o.AdServer = server.Url("/tag/{unit}");
    Play(o, 120);
    AdClient* ads = host->MainScene->Systems().Find<AdClient>();
    ASSERT_NE(ads, nullptr);
    ASSERT_TRUE(ads->WaitUntilIdle(10));
    EXPECT_EQ(hits, 0);

    host->MainScene->FindFirstActive<GameSettings>()->AnswerPrivacy(false, false);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (hits == 0 && std::chrono::steady_clock::now() < until) {
        host->MainScene->Frame().Run(FRAME_DT);
        ads->WaitUntilIdle(1);
    }
    EXPECT_GT(hits, 0) << "once answered, ads are asked for";
    Quit();
}

}  // namespace
}  // namespace mf::test
