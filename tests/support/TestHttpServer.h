// A real HTTP server on 127.0.0.1 for tests, on cpp-httplib: the test adds its routes, starts it on a
// free port, and stops it (or lets the destructor do so). Nothing here talks to anything but 127.0.0.1.
//
//     TestHttpServer server;
//     server.Routes().Get("/hello", [](const httplib::Request&, httplib::Response& res) {
//         res.set_content("hi", "text/plain");
//     });
//     ASSERT_TRUE(server.Start());
//     ... request server.Url("/hello") ...
//
// A handler that must hang (to test a client's timeout) calls Stall(): it returns when the time is up or
// as soon as Stop() begins, so stopping never waits for a stalled handler. A server may be stopped and
// started again on the same port with the same routes, to play a service that goes down and comes back.
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace mf::test {

class TestHttpServer {
public:
    TestHttpServer();
    // An HTTPS server with this certificate and key (PEM files), e.g. from tests/support's certificates.
    TestHttpServer(const std::string& certificateFile, const std::string& keyFile);
    ~TestHttpServer();
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    // Add routes here before Start().
    httplib::Server& Routes() { return *_server; }
    // False when an HTTPS server could not load its certificate or key.
    bool Valid() const { return _server->is_valid(); }

    // Binds 127.0.0.1 on a free port (or on `port` when it is not 0), serves on a thread of its own and
    // waits, bounded, until the server accepts requests. False when it could not bind or did not come up.
    bool Start(int port = 0);
    // Releases stalled handlers, stops serving and joins the thread. Harmless when not running.
    void Stop();
    bool Running() const { return _thread.joinable(); }

    int Port() const { return _port; }
    // "http://127.0.0.1:PORT" (https for a TLS server) followed by `path`.
    std::string Url(std::string_view path = "") const;

    // For handlers: waits until `max` has passed or Stop() has begun. True when Stop() ended the wait.
    bool Stall(std::chrono::milliseconds max);

    // A port on 127.0.0.1 that nothing listened on a moment ago (bound, then closed again).
    static int FreePort();

private:
    void Configure();

    std::unique_ptr<httplib::Server> _server;
    bool _tls = false;
    std::thread _thread;
    int _port = 0;
    std::atomic<bool> _listenEnded{false};
    std::mutex _stallMutex;
    std::condition_variable _stallWake;
    bool _stopping = false;
};

// Waits, bounded, until `done()` is true, checking every few milliseconds; for a real worker thread or
// socket on the other side. Returns the last value of `done()`.
template <typename Done>
bool WaitUntil(Done done, std::chrono::milliseconds max = std::chrono::seconds(10)) {
    const auto end = std::chrono::steady_clock::now() + max;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) return done();
        std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace mf::test
