// A test analytics collector on 127.0.0.1 speaking the track/batch format: it checks every request the
// way a strict collector would, records the events of every accepted batch in arrival order (resent
// batches show up again, so tests can count duplicates), and can be told to misbehave: answer with an
// error status for a while, refuse (400) any batch holding a given event, stall past the client's timeout,
// or be down altogether.
#pragma once

#include <nlohmann/json.hpp>

#include <atomic>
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

    // The next `count` batch requests are answered with `status` (and not recorded).
    void FailNext(int count, int status);
    // Any batch holding an event of this name is answered 400 (and not recorded).
    void RefuseEvent(std::string name);
    // Batch requests hang until the server stops (or 10 s), so the client times out or gives up.
    void SetStalling(bool stalling) { _stalling = stalling; }

    std::vector<CollectedEvent> Events() const;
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
    std::atomic<bool> _stalling{false};
    std::atomic<int> _requests{0};
    std::atomic<int> _accepted{0};
    std::atomic<size_t> _largestBatch{0};
    std::atomic<size_t> _largestBody{0};
};

}  // namespace mf::test
