// The analytics client against a real collector on 127.0.0.1: no reported event is lost or delivered
// twice, whatever the collector or the process does, and the queue stays bounded and rescuable.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <spdlog/sinks/base_sink.h>
#include <sqlite3.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <set>
#include <thread>

#include "engine/core/Log.h"
#include "engine/sdk/analytics/AnalyticsClient.h"
#include "engine/sdk/analytics/AnalyticsSettings.h"
#include "tests/support/ForeignLog.h"
#include "tests/support/TestCollector.h"
#include "tests/support/TestRawServer.h"

namespace mf::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string KEY = "test-write-key-0123456789";

// Collects what the engine logs, safe to read while the sending thread writes.
class CaptureSink : public spdlog::sinks::base_sink<std::mutex> {
public:
    std::string Text() {
        std::lock_guard lock(mutex_);
        return _text;
    }

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
        _text.append(msg.payload.data(), msg.payload.size());
        _text += '\n';
    }
    void flush_() override {}

private:
    std::string _text;
};

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class AnalyticsClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string folder = (fs::temp_directory_path() / "mowfield-analytics-XXXXXX").string();
        ASSERT_NE(mkdtemp(folder.data()), nullptr);
        dir = folder;
        sink = std::make_shared<CaptureSink>();
        Log().sinks().push_back(sink);
    }
    void TearDown() override {
        auto& sinks = Log().sinks();
        sinks.erase(std::remove(sinks.begin(), sinks.end(), sink), sinks.end());
        EXPECT_EQ(sink->Text().find(KEY), std::string::npos) << "the write key reached the log:\n" << sink->Text();
        for (const std::string& p : collector.Problems()) ADD_FAILURE() << "collector: " << p;
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // Fast retries so a test sees several of them; everything else as shipped.
    AnalyticsConfig Config(const std::string& endpoint) const {
        AnalyticsConfig c;
        c.QueuePath = dir / "analytics.db";
        c.Endpoint = endpoint;
        c.WriteKey = KEY;
        c.Consent = AnalyticsConsent::Given;
        c.FirstRetryDelay = 10ms;
        c.MaxRetryDelay = 80ms;
        c.PolledSending = polled;
        return c;
    }

    // Plays the frame loop's part for a polled sender: Poll() about every millisecond until it goes.
    // Nothing for a sending thread.
    class Frames {
    public:
        explicit Frames(AnalyticsClient& client)
            : _thread([this, &client] {
                  while (!_stop) {
                      client.Poll();
                      std::this_thread::sleep_for(1ms);
                  }
              }) {}
        ~Frames() {
            _stop = true;
            _thread.join();
        }

    private:
        std::atomic<bool> _stop{false};
        std::thread _thread;
    };
    std::unique_ptr<Frames> Drive(AnalyticsClient& client) const {
        return polled ? std::make_unique<Frames>(client) : nullptr;
    }

    static void ReportNumbered(AnalyticsClient& client, int from, int to, const std::string& name = "numbered") {
        for (int i = from; i < to; ++i) client.Report(name, {{"i", i}});
    }

    // Waits (bounded, generously for sanitizer builds) until the collector holds `count` events and the
    // client's queue is empty.
    bool Delivered(AnalyticsClient& client, size_t count) {
        return WaitUntil([&] { return collector.EventCount() >= count && client.Queued() == 0; }, 60s);
    }

    // The numbers the collector received, in arrival order, and whether every message id came once.
    std::vector<int> Numbers(bool* uniqueIds = nullptr) const {
        std::vector<int> out;
        std::set<std::string> ids;
        bool unique = true;
        for (const CollectedEvent& e : collector.Events()) {
            out.push_back(e.properties.value("i", -1));
            unique = ids.insert(e.messageId).second && unique;
        }
        if (uniqueIds) *uniqueIds = unique;
        return out;
    }

    static std::vector<int> Range(int from, int to) {
        std::vector<int> v;
        for (int i = from; i < to; ++i) v.push_back(i);
        return v;
    }

    fs::path dir;
    std::shared_ptr<CaptureSink> sink;
    TestCollector collector{KEY};
    bool polled = false;  // the sender a polled task (the browser's) instead of a thread
};

// The cases both senders must pass alike: the thread (the desktop's) and the polled task (the browser's).
class AnalyticsSenderTest : public AnalyticsClientTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        polled = GetParam();
        AnalyticsClientTest::SetUp();
    }
};

INSTANTIATE_TEST_SUITE_P(Senders, AnalyticsSenderTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Polled" : "Thread"; });

TEST_P(AnalyticsSenderTest, AThousandEventsReportedWhileTheCollectorIsDownArriveOnceInOrder) {
    const int port = TestHttpServer::FreePort();
    AnalyticsClient client(Config("http://127.0.0.1:" + std::to_string(port)));
    const auto frames = Drive(client);
    for (int i = 0; i < 1000; ++i) {
        client.Report("numbered", {{"i", i}});
        if (i % 100 == 99) client.SendNow();  // as the game does after each level
    }
    ASSERT_TRUE(WaitUntil([&] { return client.Stats().FailedRequests >= 3; }));
    EXPECT_EQ(client.Queued(), 1000u);

    ASSERT_TRUE(collector.Up(port));
    client.SendNow();
    ASSERT_TRUE(Delivered(client, 1000)) << collector.Events().size() << " arrived";
    bool unique = false;
    EXPECT_EQ(Numbers(&unique), Range(0, 1000));
    EXPECT_TRUE(unique);
    EXPECT_LE(collector.LargestBatch(), 100u);
    const AnalyticsStats s = client.Stats();
    EXPECT_EQ(s.Delivered, 1000u);
    std::cout << "[ figures  ] 1000 events while down: " << collector.Events().size() << " arrived, "
              << collector.AcceptedBatches() << " batches accepted, " << s.FailedRequests
              << " failed attempts while down, " << s.Requests << " requests\n";
}

TEST_F(AnalyticsClientTest, EventsReportedJustBeforeAKillArriveAfterTheNextStart) {
    const int port = TestHttpServer::FreePort();
    const AnalyticsConfig config = Config("http://127.0.0.1:" + std::to_string(port));
    // The child is killed right after reporting, while its sender is still trying a collector that is down.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        AnalyticsClient client(config);
        ReportNumbered(client, 0, 25, "before_kill");
        client.SendNow();
        raise(SIGKILL);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child was not killed";

    ASSERT_TRUE(collector.Up(port));
    AnalyticsClient client(config);
    EXPECT_EQ(client.Queued(), 25u);
    client.SendNow();
    ASSERT_TRUE(Delivered(client, 25));
    bool unique = false;
    EXPECT_EQ(Numbers(&unique), Range(0, 25));
    EXPECT_TRUE(unique);
    for (const CollectedEvent& e : collector.Events()) {
        EXPECT_EQ(e.event, "before_kill");
        EXPECT_EQ(e.anonymousId, client.InstallId());
    }
    std::cout << "[ figures  ] killed after reporting 25: " << collector.Events().size()
              << " arrived after the next start, " << client.Stats().Requests << " requests\n";
}

TEST_P(AnalyticsSenderTest, ErrorsAndTimeoutsAreRetriedUntilDeliveredOnce) {
    struct Case {
        const char* what;
        int status;  // 0: the collector stalls past the request timeout
    };
    for (const Case& c : {Case{"500", 500}, Case{"503", 503}, Case{"429", 429}, Case{"stall", 0}}) {
        SCOPED_TRACE(c.what);
        TestCollector local{KEY};
        ASSERT_TRUE(local.Up());
        AnalyticsConfig config = Config(local.Endpoint());
        config.QueuePath = dir / (std::string(c.what) + ".db");
        // Only the stalling collector needs a short timeout; the error answers must not also time out
        // on a loaded machine, or the retries never end within the wait.
        config.RequestTimeout = c.status ? 5000ms : 150ms;
        if (c.status) {
            local.FailNext(4, c.status);
        } else {
            local.SetStalling(true);
        }
        AnalyticsClient client(config);
        const auto frames = Drive(client);
        for (int i = 0; i < 30; ++i) client.Report("numbered", {{"i", i}});
        client.SendNow();
        ASSERT_TRUE(WaitUntil([&] { return client.Stats().FailedRequests >= (c.status ? 4u : 2u); }));
        local.SetStalling(false);
        ASSERT_TRUE(WaitUntil([&] { return local.EventCount() >= 30 && client.Queued() == 0; }, 60s));
        // A request that timed out on a busy machine after the collector took it is sent again; the
        // collector keeps one event per message id, so that is what counts here too.
        std::vector<int> got;
        std::set<std::string> seen;
        for (const auto& e : local.Events())
            if (seen.insert(e.messageId).second) got.push_back(e.properties.value("i", -1));
        EXPECT_EQ(got, Range(0, 30));
        EXPECT_EQ(client.Stats().Delivered, 30u);
        for (const std::string& p : local.Problems()) ADD_FAILURE() << p;
    }
}

TEST_P(AnalyticsSenderTest, RetryAfterIsHonouredUpToTheBackOffMaximum) {
    ASSERT_TRUE(collector.Up());
    // A minute ahead, so it is still ahead however slowly the machine gets to it; the cap then decides.
    const auto inAMinute = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()) + 60;
    std::tm utc{};
    gmtime_r(&inAMinute, &utc);
    char date[64];
    std::strftime(date, sizeof date, "%a, %d %b %Y %H:%M:%S GMT", &utc);
    struct Case {
        int status;
        std::string retryAfter;
        std::chrono::milliseconds maxRetry;
        std::chrono::milliseconds least;  // between the refused request and the next
    };
    const Case cases[] = {
        {429, "1", 5000ms, 1000ms},
        {503, date, 1500ms, 1000ms},
        {429, "3600", 300ms, 0ms},  // an hour is more than the back-off ever waits
    };
    int sent = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.retryAfter);
        AnalyticsConfig config = Config(collector.Endpoint());
        config.MaxRetryDelay = c.maxRetry;
        AnalyticsClient client(config);
        const auto frames = Drive(client);
        const size_t before = collector.RequestTimes().size();
        collector.FailNext(1, c.status, c.retryAfter);
        ReportNumbered(client, sent, sent + 3);
        sent += 3;
        client.SendNow();
        ASSERT_TRUE(Delivered(client, static_cast<size_t>(sent)));
        const auto times = collector.RequestTimes();
        ASSERT_EQ(times.size(), before + 2);
        EXPECT_GE(times[before + 1] - times[before], c.least);
        EXPECT_LT(times[before + 1] - times[before], 30s);
    }
    EXPECT_EQ(Numbers(), Range(0, sent));
}

TEST_P(AnalyticsSenderTest, ABatchAcceptedWithALongAnswerIsDeliveredOnce) {
    ASSERT_TRUE(collector.Up());
    collector.SetAnswerBytes(10 << 20);
    AnalyticsClient client(Config(collector.Endpoint()));
    const auto frames = Drive(client);
    ReportNumbered(client, 0, 81);
    client.SendNow();
    ASSERT_TRUE(Delivered(client, 81));
    client.Shutdown();
    bool unique = false;
    EXPECT_EQ(Numbers(&unique), Range(0, 81));
    EXPECT_TRUE(unique);
    EXPECT_EQ(collector.Requests(), 1);
    EXPECT_EQ(client.Stats().FailedRequests, 0u);
}

TEST_P(AnalyticsSenderTest, TemporaryRedirectsCarryTheBatchAndAMovedCollectorIsNamed) {
    ASSERT_TRUE(collector.Up());
    struct Case {
        int status;
        bool followed;
    };
    int sent = 0;
    for (const Case& c : {Case{307, true}, Case{308, true}, Case{301, false}, Case{302, false}, Case{303, false}}) {
        SCOPED_TRACE(c.status);
        collector.RedirectNext(c.followed ? 1 : 2, c.status, "/relay/v1/batch");
        AnalyticsClient client(Config(collector.Endpoint()));
        const auto frames = Drive(client);
        ReportNumbered(client, sent, sent + 2);
        sent += 2;
        client.SendNow();
        ASSERT_TRUE(Delivered(client, static_cast<size_t>(sent)));
        // Followed: the batch went on to the new place. Not followed: the events waited and went to the
        // collector's old place once it stopped redirecting, and the warning says where it moved.
        EXPECT_EQ(collector.AcceptedTargets().back(), c.followed ? "/relay/v1/batch" : "/v1/batch");
        const std::string named =
            "HTTP " + std::to_string(c.status) + ": it has moved to " + collector.Endpoint() + "/relay/v1/batch";
        EXPECT_EQ(sink->Text().find(named) != std::string::npos, !c.followed) << sink->Text();
    }
    bool unique = false;
    EXPECT_EQ(Numbers(&unique), Range(0, sent));
    EXPECT_TRUE(unique);
}

TEST_F(AnalyticsClientTest, ACollectorUrlWithAQueryGetsTheBatchPathBeforeIt) {
    ASSERT_TRUE(collector.Up());
    AnalyticsClient client(Config(collector.Endpoint() + "/?token=abc"));
    ReportNumbered(client, 0, 5);
    client.SendNow();
    ASSERT_TRUE(Delivered(client, 5));
    EXPECT_EQ(collector.AcceptedTargets(), std::vector<std::string>{"/v1/batch?token=abc"});
    EXPECT_EQ(sink->Text().find("abc"), std::string::npos) << "the query reached the log";
}

TEST_F(AnalyticsClientTest, AnAnswerThatIsNotHttpIsNamedInTheWarning) {
    TestRawServer raw("SSH-2.0-OpenSSH_9.2\r\n");
    ASSERT_NE(raw.Port(), 0);
    AnalyticsClient client(Config(raw.Url()));
    ReportNumbered(client, 0, 2);
    client.SendNow();
    ASSERT_TRUE(WaitUntil([&] { return client.Stats().FailedRequests >= 1; }));
    client.Shutdown();
    EXPECT_NE(sink->Text().find("failed (an answer that is not HTTP"), std::string::npos) << sink->Text();
    EXPECT_EQ(sink->Text().find("bad URL"), std::string::npos) << sink->Text();
    EXPECT_EQ(client.Queued(), 2u);
}

TEST_P(AnalyticsSenderTest, AnEventTheCollectorRefusesIsDroppedAloneAndTheRestDelivered) {
    ASSERT_TRUE(collector.Up());
    collector.RefuseEvent("poison");
    AnalyticsClient client(Config(collector.Endpoint()));
    const auto frames = Drive(client);
    for (int i = 0; i < 150; ++i) client.Report(i == 37 ? "poison" : "numbered", {{"i", i}});
    client.SendNow();
    ASSERT_TRUE(Delivered(client, 149));
    std::vector<int> want = Range(0, 150);
    want.erase(want.begin() + 37);
    bool unique = false;
    EXPECT_EQ(Numbers(&unique), want);
    EXPECT_TRUE(unique);
    EXPECT_EQ(client.Stats().DroppedRejected, 1u);
    EXPECT_NE(sink->Text().find("'poison'"), std::string::npos) << sink->Text();
}

TEST_F(AnalyticsClientTest, OfflineTheQueueKeepsTheNewestTenThousand) {
    {
        AnalyticsClient client(Config(""));  // no endpoint: kept, never sent
        EXPECT_FALSE(client.Sending());
        ReportNumbered(client, 0, 10050);
        EXPECT_EQ(client.Queued(), 10000u);
        EXPECT_EQ(client.Stats().DroppedByCap, 50u);
    }
    const std::string log = sink->Text();
    const size_t first = log.find("oldest are being dropped");
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find("oldest are being dropped", first + 1), std::string::npos) << "warned more than once";

    // What the next start finds: the newest 10,000, oldest first.
    AnalyticsQueue queue(dir / "analytics.db", 10000);
    EXPECT_EQ(queue.Count(), 10000u);
    const std::vector<QueuedEvent> kept = queue.Oldest(10000, SIZE_MAX);
    ASSERT_EQ(kept.size(), 10000u);
    EXPECT_NE(kept.front().Payload.find(R"("i":50})"), std::string::npos) << kept.front().Payload;
    EXPECT_NE(kept.back().Payload.find(R"("i":10049})"), std::string::npos) << kept.back().Payload;
}

TEST_F(AnalyticsClientTest, BatchesStayWithinTheCountAndSizeLimitsAndOversizedEventsAreRefused) {
    ASSERT_TRUE(collector.Up());
    AnalyticsClient client(Config(collector.Endpoint()));
    // 40 events of about 25 KB: twenty of them fit in 512,000 bytes, but not in the format's 500,000.
    const std::string filler(25000, 'f');
    for (int i = 0; i < 40; ++i) client.Report("numbered", {{"i", i}, {"filler", filler}});
    client.Report("too_big", {{"filler", std::string(33 * 1024, 'g')}});
    EXPECT_EQ(client.Stats().Refused, 1u);
    EXPECT_NE(sink->Text().find("'too_big'"), std::string::npos);
    ReportNumbered(client, 40, 290);
    client.SendNow();
    ASSERT_TRUE(Delivered(client, 290));
    EXPECT_EQ(Numbers(), Range(0, 290));
    EXPECT_LE(collector.LargestBatch(), 100u);
    EXPECT_LE(collector.LargestBody(), 500000u);
    EXPECT_GT(collector.LargestBody(), 450000u) << "batches should fill up to the limit";
    EXPECT_GE(collector.AcceptedBatches(), 2 + 3);  // two full of big ones, then 252 events at 100 a batch
}

TEST_F(AnalyticsClientTest, ABatchBodyNeverPassesTheByteLimitEnvelopeIncluded) {
    ASSERT_TRUE(collector.Up());
    AnalyticsConfig config = Config(collector.Endpoint());
    config.MaxBatchBytes = 6000;  // a handful of events a request, so the envelope and commas matter
    AnalyticsClient client(config);
    for (int i = 0; i < 60; ++i) client.Report("numbered", {{"i", i}, {"pad", std::string(i % 7 * 40, 'p')}});
    client.SendNow();
    ASSERT_TRUE(Delivered(client, 60));
    EXPECT_EQ(Numbers(), Range(0, 60));
    EXPECT_LE(collector.LargestBody(), 6000u);
    EXPECT_GT(collector.LargestBody(), 5000u) << "batches should fill up to the limit";
}

TEST_F(AnalyticsClientTest, ParametersKeepTheirTypesAndEveryEventCarriesItsIds) {
    ASSERT_TRUE(collector.Up());
    AnalyticsClient client(Config(collector.Endpoint()));
    const std::string awkward = "say \"hi\"\\ \n\t\x01 caf\xc3\xa9 \xf0\x9f\x8c\xb1 bad\xff\xc3";
    client.Report("level_start", {{"level_number", 3},
                                  {"ratio", 0.5f},
                                  {"whole", 2.0f},
                                  {"first", true},
                                  {"name", std::string("x")},
                                  {"awkward", awkward}});
    client.SendNow();
    ASSERT_TRUE(Delivered(client, 1));
    const CollectedEvent e = collector.Events().at(0);
    EXPECT_EQ(e.event, "level_start");
    EXPECT_TRUE(e.properties["level_number"].is_number_integer());
    EXPECT_EQ(e.properties["level_number"], 3);
    EXPECT_TRUE(e.properties["ratio"].is_number_float());
    EXPECT_TRUE(e.properties["first"].is_boolean());
    EXPECT_EQ(e.properties["name"], "x");
    EXPECT_TRUE(e.properties["whole"].is_number_float()) << e.properties.dump();
    // Escaped where JSON needs it; bytes that are not UTF-8 become U+FFFD instead of breaking the batch.
    EXPECT_EQ(e.properties["awkward"],
              "say \"hi\"\\ \n\t\x01 caf\xc3\xa9 \xf0\x9f\x8c\xb1 bad\xef\xbf\xbd\xef\xbf\xbd");
    EXPECT_EQ(e.context["app"]["name"], "Mowfield");
    EXPECT_EQ(e.context["library"]["name"], "mowfield");
    EXPECT_FALSE(e.context["app"]["version"].get<std::string>().empty());
    EXPECT_EQ(e.anonymousId, client.InstallId());

    // The install id is made once and kept with the queue.
    const std::string id = client.InstallId();
    client.Shutdown();
    AnalyticsClient again(Config(""));
    EXPECT_EQ(again.InstallId(), id);
}

TEST_P(AnalyticsSenderTest, WithoutAConsentNothingIsKeptAndARefusalEmptiesTheQueue) {
    ASSERT_TRUE(collector.Up());
    AnalyticsConfig config = Config(collector.Endpoint());
    config.Consent = AnalyticsConsent::NotAnswered;
    config.SendInterval = 20ms;  // a sender that would go on its own if it were allowed to
    AnalyticsClient client(config);
    const auto frames = Drive(client);
    ReportNumbered(client, 0, 5);
    client.SendNow();
    EXPECT_EQ(client.Queued(), 0u);
    EXPECT_EQ(client.Stats().Refused, 5u);

    client.SetConsent(AnalyticsConsent::Given);
    ReportNumbered(client, 5, 8);
    client.SendNow();
    ASSERT_TRUE(Delivered(client, 3));
    EXPECT_EQ(Numbers(), Range(5, 8));

    collector.Down();  // so the next events wait in the queue
    ReportNumbered(client, 8, 12);
    EXPECT_EQ(client.Queued(), 4u);
    client.SetConsent(AnalyticsConsent::Refused);
    EXPECT_EQ(client.Queued(), 0u);
    ReportNumbered(client, 12, 14);
    EXPECT_EQ(client.Queued(), 0u);

    // A locked choice (a bot's run) ignores what the stored setting says.
    client.LockConsent(AnalyticsConsent::Given);
    client.SetConsent(AnalyticsConsent::Refused);
    EXPECT_EQ(client.Consent(), AnalyticsConsent::Given);
}

TEST_P(AnalyticsSenderTest, WaitingEventsGoOutOnTheirOwnWithoutBeingAsked) {
    ASSERT_TRUE(collector.Up());
    AnalyticsConfig config = Config(collector.Endpoint());
    config.SendInterval = 30ms;
    AnalyticsClient client(config);
    const auto frames = Drive(client);
    ReportNumbered(client, 0, 3);
    ASSERT_TRUE(Delivered(client, 3));
    EXPECT_EQ(Numbers(), Range(0, 3));
}

TEST_P(AnalyticsSenderTest, QuittingGivesUpOnAStalledCollectorAndKeepsTheEvents) {
    ASSERT_TRUE(collector.Up());
    collector.SetStalling(true);
    AnalyticsConfig config = Config(collector.Endpoint());
    config.QuitBudget = 300ms;
    {
        AnalyticsClient client(config);
        const auto frames = Drive(client);
        ReportNumbered(client, 0, 10);
        client.SendNow();
        ASSERT_TRUE(WaitUntil([&] { return collector.Requests() >= 1; }));
        client.Shutdown();  // returns although the request never ends on its own
        EXPECT_EQ(client.Queued(), 10u);
    }
    collector.SetStalling(false);
    AnalyticsClient client(config);
    const auto frames = Drive(client);
    client.SendNow();
    ASSERT_TRUE(Delivered(client, 10));
    EXPECT_EQ(Numbers(), Range(0, 10));
}

TEST_F(AnalyticsClientTest, QuittingDeliversWhatWaitsWhenTheCollectorAnswers) {
    ASSERT_TRUE(collector.Up());
    {
        AnalyticsClient client(Config(collector.Endpoint()));
        ReportNumbered(client, 0, 7);  // nobody asks: only the quit sends them
    }
    EXPECT_EQ(Numbers(), Range(0, 7));
}

TEST_F(AnalyticsClientTest, APolledSenderQuitsAtOnceAndWhatWaitsGoesAtTheNextStart) {
    polled = true;
    collector.SetStalling(true);
    ASSERT_TRUE(collector.Up());
    {
        AnalyticsClient client(Config(collector.Endpoint()));
        ReportNumbered(client, 0, 4);
        client.SendNow();
        client.Poll();  // the batch is on its way, and the collector will not answer it
        ASSERT_TRUE(WaitUntil([&] {
            client.Poll();
            return collector.Requests() >= 1;
        }));
        ReportNumbered(client, 4, 6);
        client.Shutdown();  // no frame follows: nothing is waited for
        EXPECT_EQ(client.Queued(), 6u);
        EXPECT_EQ(client.Stats().Delivered, 0u);
    }
    collector.SetStalling(false);
    AnalyticsClient client(Config(collector.Endpoint()));
    const auto frames = Drive(client);
    client.SendNow();
    ASSERT_TRUE(Delivered(client, 6));
    bool unique = false;
    EXPECT_EQ(Numbers(&unique), Range(0, 6));
    EXPECT_TRUE(unique);
}

TEST_F(AnalyticsClientTest, ADamagedQueueIsMovedAsideAndAFreshOneUsed) {
    const fs::path db = dir / "analytics.db";
    const std::string garbage = "this is not a database, it is a shopping list: seeds, twine, oil\n";
    { std::ofstream(db, std::ios::binary) << garbage; }
    AnalyticsClient client(Config(""));
    ASSERT_TRUE(client.Queue().Available()) << client.Queue().OpenNote();
    client.Report("numbered", {{"i", 1}});
    EXPECT_EQ(client.Queued(), 1u);
    std::vector<fs::path> aside;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename().string().rfind("analytics.db.corrupt-", 0) == 0) aside.push_back(entry.path());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(ReadBytes(aside[0]), garbage);
    EXPECT_NE(sink->Text().find(aside[0].string()), std::string::npos);

    // With nowhere to keep a queue the client refuses events and nothing else happens.
    { std::ofstream(dir / "a-file") << "x"; }
    AnalyticsConfig config = Config("");
    config.QueuePath = dir / "a-file" / "analytics.db";
    AnalyticsClient homeless(config);
    EXPECT_FALSE(homeless.Queue().Available());
    homeless.Report("numbered", {{"i", 1}});
    homeless.SendNow();
    EXPECT_EQ(homeless.Queued(), 0u);
    EXPECT_EQ(homeless.Stats().Refused, 1u);
}

// The contents of the damaged queues that went aside: the files themselves, or their `companion` ("-wal").
std::multiset<std::string> AsideContents(const fs::path& dir, std::string_view companion = "") {
    auto endsWith = [](std::string_view s, std::string_view end) {
        return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
    };
    std::multiset<std::string> found;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("analytics.db.corrupt-", 0) != 0) continue;
        const bool isCompanion = endsWith(name, "-wal") || endsWith(name, "-shm");
        if (companion.empty() ? !isCompanion : endsWith(name, companion)) found.insert(ReadBytes(entry.path()));
    }
    return found;
}

TEST_F(AnalyticsClientTest, DamagedQueuesGoAsideWithTheirLogsAndNeverOverwriteEachOther) {
    const fs::path db = dir / "analytics.db";
    const fs::path wal = dir / "analytics.db-wal";
    // Someone else's database in WAL mode, its last write still only in the log.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(
        sqlite3_exec(other, "PRAGMA journal_mode=WAL; CREATE TABLE events(name TEXT); INSERT INTO events VALUES('x');",
                     nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_db_config(other, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_close(other);
    ASSERT_TRUE(fs::exists(wal));
    const std::string pages = ReadBytes(db), log = ReadBytes(wal);
    {
        AnalyticsClient client(Config(""));
        ASSERT_TRUE(client.Queue().Available()) << client.Queue().OpenNote();
    }
    // Closing the foreign file wrote nothing into it: both go aside exactly as they were.
    EXPECT_EQ(AsideContents(dir), std::multiset<std::string>{pages});
    EXPECT_EQ(AsideContents(dir, "-wal"), std::multiset<std::string>{log});

    // A second damaged queue, most likely within the same second, is kept beside the first.
    fs::remove(wal);
    fs::remove(dir / "analytics.db-shm");
    { std::ofstream(db, std::ios::binary) << "not a database either\n"; }
    {
        AnalyticsClient client(Config(""));
        ASSERT_TRUE(client.Queue().Available()) << client.Queue().OpenNote();
    }
    EXPECT_EQ(AsideContents(dir), (std::multiset<std::string>{pages, "not a database either\n"}));
}

TEST_F(AnalyticsClientTest, AQueueWithTheLogOfAnotherDatabaseGoesAsideWithItsEventsAndId) {
    std::string id;
    {
        AnalyticsClient client(Config(""));
        ReportNumbered(client, 0, 3);
        id = client.InstallId();
    }
    const fs::path db = dir / "analytics.db";
    const std::string pages = ReadBytes(db);
    const std::string log = PutForeignLogBeside(db);
    {
        AnalyticsClient client(Config(""));
        ASSERT_TRUE(client.Queue().Available()) << client.Queue().OpenNote();
        EXPECT_EQ(client.Queued(), 0u);
        EXPECT_NE(client.InstallId(), id);
    }
    // The queue and the log went aside as they were: the events and the id are in the copy.
    EXPECT_EQ(AsideContents(dir), std::multiset<std::string>{pages});
    EXPECT_EQ(AsideContents(dir, "-wal"), std::multiset<std::string>{log});
    const std::string text = sink->Text();
    EXPECT_NE(text.find(db.string() + " "), std::string::npos) << text;
    EXPECT_NE(text.find("belongs to another database"), std::string::npos) << text;
}

// Makes `file` unwritable even for root (the immutable flag), else by its permissions. False when
// neither holds it.
bool MakeUnwritable(const fs::path& file, bool on) {
    const int fd = open(file.c_str(), O_RDONLY);
    int flags = 0;
    if (fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        ioctl(fd, FS_IOC_SETFLAGS, &flags);
    }
    if (fd >= 0) close(fd);
    std::error_code ec;
    fs::permissions(file, fs::perms::owner_write, on ? fs::perm_options::remove : fs::perm_options::add, ec);
    return access(file.c_str(), W_OK) != 0 || !on;
}

TEST_F(AnalyticsClientTest, AnUnwritableQueueIsNamedInTheWarning) {
    { AnalyticsClient(Config("")).Report("numbered", {{"i", 0}}); }
    const fs::path db = dir / "analytics.db";
    if (!MakeUnwritable(db, true)) GTEST_SKIP() << "cannot make a file unwritable here";
    {
        AnalyticsClient client(Config(""));
        EXPECT_FALSE(client.Queue().Available());
        client.Report("numbered", {{"i", 1}});
        EXPECT_EQ(client.Stats().Refused, 1u);
    }
    MakeUnwritable(db, false);
    const std::string text = sink->Text();
    EXPECT_NE(text.find("cannot keep analytics events in " + db.string() + ": "), std::string::npos) << text;
}

TEST_F(AnalyticsClientTest, AWithdrawnConsentDeletesTheQueueAndTheInstallId) {
    AnalyticsClient client(Config(""));
    ReportNumbered(client, 0, 2);
    const std::string before = client.InstallId();
    ASSERT_FALSE(before.empty());
    client.SetConsent(AnalyticsConsent::Refused);
    EXPECT_EQ(client.Queued(), 0u);
    // Nothing of the earlier id is left on disk, log included.
    client.Shutdown();
    {
        AnalyticsConfig refused = Config("");
        refused.Consent = AnalyticsConsent::Refused;
        AnalyticsClient reopened(refused);
    }
    for (const auto& entry : fs::directory_iterator(dir))
        EXPECT_EQ(ReadBytes(entry.path()).find(before), std::string::npos) << entry.path();

    AnalyticsClient later(Config(""));
    ReportNumbered(later, 2, 3);
    EXPECT_EQ(later.Queued(), 1u);
    EXPECT_FALSE(later.InstallId().empty());
    EXPECT_NE(later.InstallId(), before) << "a later yes starts a new id";
}

TEST(AnalyticsSettingsTest, LaterSourcesWinAndUnusableValuesAreLeftOutWithAReason) {
    std::string folder = (fs::temp_directory_path() / "mowfield-analytics-settings-XXXXXX").string();
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    const fs::path file = fs::path(folder) / "analytics.json";
    { std::ofstream(file) << R"({"url": "https://file.example", "key": "file-key-aaaaaaaaaaaa"})"; }

    struct Case {
        const char* what;
        std::optional<std::string> envUrl, envKey, argUrl, argKey;
        std::string url, key;
        size_t problems;
    };
    const std::vector<Case> cases = {
        {"file only", {}, {}, {}, {}, "https://file.example", "file-key-aaaaaaaaaaaa", 0},
        {"env over file", "http://127.0.0.1:9/env", "env-key", {}, {}, "http://127.0.0.1:9/env", "env-key", 0},
        {"command line over env",
         "http://127.0.0.1:9/env",
         {},
         "http://127.0.0.1:9/arg",
         "arg-key",
         "http://127.0.0.1:9/arg",
         "arg-key",
         0},
        {"a bad URL is left out", {}, {}, "file:///etc/passwd", {}, "", "file-key-aaaaaaaaaaaa", 1},
        {"a key with a line break is left out", {}, "bad\r\nkey", {}, {}, "https://file.example", "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AnalyticsSettingsSources s;
        s.File = file;
        s.EnvUrl = c.envUrl;
        s.EnvKey = c.envKey;
        s.ArgUrl = c.argUrl;
        s.ArgKey = c.argKey;
        const AnalyticsSettings got = ResolveAnalyticsSettings(s);
        EXPECT_EQ(got.Url, c.url);
        EXPECT_EQ(got.Key, c.key);
        EXPECT_EQ(got.UrlFromCommandLine, c.argUrl.has_value() && !c.url.empty());
        EXPECT_EQ(got.Problems.size(), c.problems);
        for (const std::string& p : got.Problems) EXPECT_EQ(p.find("bad\r\nkey"), std::string::npos) << p;
    }

    { std::ofstream(file) << R"({"url": 5, "colour": "red")"; }
    AnalyticsSettingsSources s;
    s.File = file;
    const AnalyticsSettings broken = ResolveAnalyticsSettings(s);
    EXPECT_TRUE(broken.Url.empty());
    ASSERT_EQ(broken.Problems.size(), 1u);
    EXPECT_NE(broken.Problems[0].find(file.string()), std::string::npos);

    // What reaches a log about a key or a URL.
    EXPECT_EQ(MaskedKey("abcdefghijklmnopqrstuvwxyz012345"), "abcd…(32 chars)");
    EXPECT_EQ(MaskedKey("short"), "…(5 chars)");
    EXPECT_EQ(UrlForLog("https://user:secret@collector.example/v1?key=abc"), "https://collector.example/v1");
    fs::remove_all(folder);
}

TEST(AnalyticsFormatTest, TimestampsAreIsoUtcWithMillisecondsAndIdsAreVersion4Uuids) {
    using namespace std::chrono;
    EXPECT_EQ(IsoUtc(system_clock::time_point(milliseconds(1798804800123))), "2027-01-01T12:00:00.123Z");
    EXPECT_EQ(IsoUtc(system_clock::time_point(milliseconds(0))), "1970-01-01T00:00:00.000Z");
    std::set<std::string> ids;
    for (int i = 0; i < 1000; ++i) {
        const std::string id = NewUuid();
        ASSERT_TRUE(IsUuid(id)) << id;
        EXPECT_EQ(id[14], '4');
        EXPECT_NE(std::string("89ab").find(id[19]), std::string::npos) << id;
        ids.insert(id);
    }
    EXPECT_EQ(ids.size(), 1000u);
}

}  // namespace
}  // namespace mf::test
