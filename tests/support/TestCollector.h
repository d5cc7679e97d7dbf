// A test analytics collector on 127.0.0.1 speaking the track/batch format: it checks every request the
// way a strict collector would, records the events of every accepted batch in arrival order (resent
// batches show up again, so tests can count duplicates), and can be told to misbehave: answer with an
// error status for a while, refuse (400) any batch holding a given event, stall past the client's timeout,
// or be down altogether.
#pragma once

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "tests/support/TestHttpServer.h"

namespace mf::test {

struct CollectedEvent {
    std::string event;
    std::string messageId;
    std::string anonymousId;
    std::string timestamp;
    nlohmann::json properties;
    nlohmann::json context;
};

class TestCollector {
public:
    explicit TestCollector(std::string writeKey = "test-write-key-0123456789");

    // Comes up on a free port, or on `port` (to come back where it was after Down()).
    bool Up(int port = 0);
    void Down() { _server.Stop(); }
    int Port() const { return _port; }
    // The endpoint to give the client: "http://127.0.0.1:PORT".
    std::string Endpoint() const { return "http://127.0.0.1:" + std::to_string(_port); }

    // The next `count` batch requests are answered with `status` (and not recorded), with a Retry-After
    // header when `retryAfter` is not empty.
    void FailNext(int count, int status, std::string retryAfter = "");
    // The next `count` batch requests are answered with a redirect of `status` to `location` (and not
    // recorded). The collector takes batches at any path that ends in /v1/batch.
    void RedirectNext(int count, int status, std::string location);
    // Accepted batches are answered with a body of this many bytes instead of the usual few.
    void SetAnswerBytes(size_t bytes) { _answerBytes = bytes; }
    // Any batch holding an event of this name is answered 400 (and not recorded).
    void RefuseEvent(std::string name);
    // Batch requests hang until the server stops (or 10 s), so the client times out or gives up.
    void SetStalling(bool stalling) { _stalling = stalling; }

    std::vector<CollectedEvent> Events() const;
    // Path and query ("/v1/batch?token=abc") of each accepted batch, in arrival order.
    std::vector<std::string> AcceptedTargets() const;
    // When each batch request arrived.
    std::vector<std::chrono::steady_clock::time_point> RequestTimes() const;
    size_t EventCount() const;                  // cheap, for waiting on
    int Requests() const { return _requests; }  // every request to the batch path
    int AcceptedBatches() const { return _accepted; }
    size_t LargestBatch() const { return _largestBatch; }
    size_t LargestBody() const { return _largestBody; }  // bytes, of any batch request
    // What broke the format or the credentials; empty when every request was well formed.
    std::vector<std::string> Problems() const;

private:
    void OnBatch(const httplib::Request& req, httplib::Response& res);
    void Problem(std::string text);

    std::string _writeKey;
    TestHttpServer _server;
    int _port = 0;
    mutable std::mutex _mutex;
    std::vector<CollectedEvent> _events;
    std::vector<std::string> _problems;
    std::set<std::string> _refused;
    int _failCount = 0;
    int _failStatus = 500;
    std::string _retryAfter;
    int _redirectCount = 0;
    int _redirectStatus = 307;
    std::string _redirectLocation;
    std::atomic<size_t> _answerBytes{0};
    std::vector<std::string> _targets;
    std::vector<std::chrono::steady_clock::time_point> _times;
    std::atomic<bool> _stalling{false};
    std::atomic<int> _requests{0};
    std::atomic<int> _accepted{0};
    std::atomic<size_t> _largestBatch{0};
    std::atomic<size_t> _largestBody{0};
};

}  // namespace mf::test
