// The analytics client: the game reports named events with a few parameters; they wait in a durable queue
// (AnalyticsQueue, a file beside the save) and a sender of the client's own delivers them in batches to a
// collector that speaks the common track/batch JSON format. The sender is a thread on the desktop, and in
// the browser (no threads, no request that waits) a task the frame loop polls (Poll()): the same batches,
// back-off and answers either way.
//
//
//     POST {endpoint}/v1/batch     Content-Type: application/json     Basic auth: write key, empty password
//     {"batch":[{"type":"track","event":"level_start","properties":{"level_number":1},
//                "anonymousId":"<install id>","messageId":"<uuid>","timestamp":"2026-12-23T12:00:00.000Z",
//                "context":{"app":{"name":"Mowfield","version":"0.1.0"},
//                           "library":{"name":"mowfield","version":"0.1.0"}}}],
//      "sentAt":"2026-12-23T12:00:01.250Z"}
//
// Delivery: oldest first, at most 100 events or 500,000 bytes a request (the format's limit). Rows leave the
// queue only after a 2xx answer, so an event is never lost to a crash or a lost answer; a batch sent again
// after a lost answer carries the same message ids, which the collector de-duplicates. A 2xx is delivery,
// whatever its body: only its first 64 KB are read. 429, 5xx, timeouts and network errors are retried after
// an exponential back-off with jitter (1 s doubling to 5 min), or after the wait a 429 or 503 names in its
// Retry-After when that is longer (never past the back-off's maximum). A 400 or 413 answer splits the batch
// until the one event the collector refuses is found; that event alone is dropped, with a warning.
// Redirects: a 307 or 308 is followed with the batch (up to 5); a 301, 302 or 303 means the collector moved
// for good, which is a setting to fix: the events stay queued and the warning names the new place.
//
// When: on SendNow(), every 30 s while events wait, and once more at Shutdown(), which is bounded (2 s)
// and leaves whatever did not go in the queue for the next start. A request under way when the game quits
// is abandoned, never waited out. A polled sender has no once-more at Shutdown (no frame follows it):
// what waits goes at the next start.
//
// Consent: until the player has answered, nothing is queued and nothing is sent; after a "no", nothing is
// queued and the queue is emptied; after a "yes", events are queued and, with an endpoint, sent.
// Without an endpoint events are queued (up to the cap) and nothing is sent.
//
// The frame never pays for any of this on the desktop: there is no per-frame work, and Report() runs only
// when the game reports something. A polled sender's Poll() costs a look at a flag while nothing is due;
// it builds a batch and reads its answer only when one goes. The write key never reaches the log in full.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <variant>

#include "engine/core/Platform.h"
#include "engine/net/HttpClient.h"
#include "engine/sdk/analytics/AnalyticsQueue.h"

namespace mf {

using AnalyticsValue = std::variant<int, float, bool, std::string>;
using AnalyticsParameters = std::map<std::string, AnalyticsValue, std::less<>>;

enum class AnalyticsConsent { NotAnswered, Refused, Given };

struct AnalyticsConfig {
    std::filesystem::path QueuePath;  // e.g. analytics.db beside the save
    std::string Endpoint;             // the collector's base URL; empty: queue only, never send
    std::string WriteKey;             // sent as the Basic user name; empty: no Authorization header
    AnalyticsConsent Consent = AnalyticsConsent::NotAnswered;

    std::string AppName = "Mowfield";
    std::string AppVersion;  // empty: the game's build version
    std::string LibraryName = "mowfield";
    std::string LibraryVersion;  // empty: the game's build version

    size_t MaxQueuedEvents = 10000;
    size_t MaxBatchEvents = 100;
    size_t MaxBatchBytes = 500000;
    size_t MaxEventBytes = 32 * 1024;
    std::chrono::milliseconds SendInterval{30000};  // while events wait
    std::chrono::milliseconds FirstRetryDelay{1000};
    std::chrono::milliseconds MaxRetryDelay{300000};
    std::chrono::milliseconds QuitBudget{2000};
    std::chrono::milliseconds ConnectTimeout{3000};
    std::chrono::milliseconds RequestTimeout{8000};
    // The sender is a task Poll() drives instead of a thread: the browser's only way (and the desktop
    // tests' way of trying it).
    bool PolledSending = !PLATFORM_THREADS;
};

// What happened so far in this run (for reports, logs and tests).
struct AnalyticsStats {
    uint64_t Reported = 0;         // queued by Report()
    uint64_t Refused = 0;          // not queued: too large, unwritable queue, or no consent
    uint64_t Delivered = 0;        // accepted by the collector
    uint64_t DroppedRejected = 0;  // refused alone by the collector (400/413) and dropped
    uint64_t DroppedByCap = 0;     // oldest events dropped to keep the queue under its cap
    uint64_t Requests = 0;         // batches posted
    uint64_t FailedRequests = 0;   // answered with a retryable status or not answered
};

class AnalyticsClient {
public:
    // Opens the queue and, with an endpoint, starts the sending thread. Never throws: a client that cannot
    // keep a queue refuses events with a warning and the game plays on.
    explicit AnalyticsClient(AnalyticsConfig config);
    ~AnalyticsClient();  // Shutdown()
    AnalyticsClient(const AnalyticsClient&) = delete;
    AnalyticsClient& operator=(const AnalyticsClient&) = delete;

    // Queues one event (committed to the queue file before this returns). Main thread.
    void Report(std::string_view event, const AnalyticsParameters& parameters);
    // Sends the waiting events now (on the sender; returns at once), unless a back-off is running.
    void SendNow();
    // A polled sender's turn (PolledSending): starts a batch when one is due, or looks at the one under way
    // and takes its answer. Never waits. Does nothing for a sending thread. Main thread, once a frame.
    void Poll();

    // The player's statistics choice. Refused also empties the queue.
    void SetConsent(AnalyticsConsent consent);
    // Fixes the consent for the rest of the run, whatever SetConsent() says later (a bot's run).
    void LockConsent(AnalyticsConsent consent);
    AnalyticsConsent Consent() const { return _consent.load(); }

    // Gives the sending thread up to the quit budget to deliver what waits, then stops it; a polled sender
    // stops at once. Idempotent.
    void Shutdown();

    // True when there is a sender: an endpoint and a queue.
    bool Sending() const { return _sending; }
    size_t Queued() const { return _queue.Count(); }
    AnalyticsStats Stats() const;
    const std::string& InstallId() { return _queue.InstallId(); }
    const AnalyticsQueue& Queue() const { return _queue; }
    const AnalyticsConfig& Config() const { return _config; }

private:
    // How a pass over the waiting events goes on: with the next batch, or it is over.
    enum class Pass { Going, Sent, Failed, Stopped };
    // A batch and the request that carries it.
    struct Batch {
        std::vector<QueuedEvent> Events;
        HttpRequest Request;
    };
    // When the next pass is due (max: nothing waits), noting when events start to wait. Under _mutex.
    std::chrono::steady_clock::time_point NextSend(std::chrono::steady_clock::time_point now);
    // The next batch of the pass into _batch (Going), or how the pass ends.
    Pass NextBatch(std::chrono::steady_clock::time_point deadline);
    // What the collector's answer to _batch means for the queue, the stats and the pass.
    Pass TakeAnswer(const HttpResponse& response, bool quitting);
    // The back-off and the next round after a pass. Under _mutex.
    void EndPass(Pass pass);
    // The sending thread and its passes.
    void Run();
    Pass SendWaiting(std::chrono::steady_clock::time_point deadline, bool quitting);
    // The polled sender's next batch on its way.
    Pass BeginBatch();
    std::string BatchBody(const std::vector<QueuedEvent>& events) const;

    AnalyticsConfig _config;
    AnalyticsQueue _queue;
    std::string _batchUrl;
    std::atomic<AnalyticsConsent> _consent;
    std::atomic<bool> _consentLocked{false};

    bool _sending = false;

    mutable std::mutex _mutex;  // guards the flags below and the stats
    std::condition_variable _wake;
    bool _sendAsked = false;
    bool _wasWaiting = false;  // events waited at the last look
    bool _stopping = false;
    bool _stopped = false;
    std::chrono::steady_clock::time_point _nextRound;  // the periodic send
    std::chrono::steady_clock::time_point _retryAt;    // not before this after a failure
    std::chrono::milliseconds _retryDelay{0};          // 0: no failure streak
    std::chrono::milliseconds _askedDelay{0};          // what the last failed answer's Retry-After asked for
    std::chrono::steady_clock::time_point _quitDeadline;
    AnalyticsStats _stats;
    bool _warnedCap = false;
    std::atomic<bool> _cancel{false};
    std::thread _thread;

    // The sender's own: the pass under way.
    Batch _batch;
    size_t _limit = 0;                        // events a batch may carry (halved to find one the collector refuses)
    std::unique_ptr<HttpExchange> _exchange;  // the polled sender's batch on its way
};

// ISO-8601 UTC with milliseconds: "2026-12-23T12:00:00.000Z".
std::string IsoUtc(std::chrono::system_clock::time_point t);
// "abcd…(32 chars)": enough to tell keys apart in a log, never the key itself.
std::string MaskedKey(std::string_view key);
// The URL with any user name, password and query left out, for logs.
std::string UrlForLog(std::string_view url);

}  // namespace mf
