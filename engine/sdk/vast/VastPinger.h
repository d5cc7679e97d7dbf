// Tracking pings (impressions, tracking events, clicks, error pixels) sent from a thread of their
// own, so a slow or dead tracking server never holds up a load, a frame or the ad. A ping that gets
// no answer, or a 5xx, is tried again a few times with growing waits; then it is dropped. Nothing
// about a ping ever fails the ad. Where there are no threads (the browser) the frame loop drives the
// same queue through Poll(), one request in flight at a time, so pings still go in the order fired.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "engine/core/Platform.h"

namespace mf {

class HttpExchange;
struct HttpRequest;
struct HttpResponse;

struct VastPingSettings {
    int Attempts = 3;                           // tries per ping, the first included
    std::chrono::milliseconds RetryDelay{500};  // before the second try; doubled for each further one
    std::chrono::milliseconds ConnectTimeout{3000};
    std::chrono::milliseconds TotalTimeout{8000};
    std::string CaFile;  // extra CA bundle for HTTPS (local test servers)
    // No thread: the pings go out as the frame loop calls Poll().
    bool Polled = !PLATFORM_THREADS;
};

class VastPinger {
public:
    explicit VastPinger(VastPingSettings settings = {});
    // Stops at once (unless Finish() came first): a ping in flight is cancelled, queued ones are dropped.
    ~VastPinger();
    VastPinger(const VastPinger&) = delete;
    VastPinger& operator=(const VastPinger&) = delete;

    // Any thread. `url` has its macros replaced already.
    void Fire(std::string url);
    // Polled pingers, on the thread that drives them, once a frame: settles the ping in flight when its
    // answer is in and starts the next one that is due. Never waits. Does nothing for a threaded pinger.
    void Poll();

    // Pings answered with a 2xx/3xx/4xx (a 4xx is the server's last word), and pings given up.
    int Delivered() const { return _delivered.load(); }
    int GivenUp() const { return _givenUp.load(); }
    // Bounded wait until nothing is queued or in flight (tests and the end of a run). A polled pinger
    // polls meanwhile; in the browser, where waiting would stall the network too, it only looks.
    bool WaitUntilIdle(std::chrono::milliseconds max);
    // Quitting: sends what is queued (with its retries) for at most `budget`, then stops, cancelling a
    // ping in flight. Returns how many pings were not sent. Pings fired later are dropped.
    int Finish(std::chrono::milliseconds budget);

private:
    struct Ping {
        std::string Url;
        int Attempt = 0;
        std::chrono::steady_clock::time_point Due;
    };
    void Run();
    HttpRequest RequestFor(const Ping& ping) const;
    // What came of one try of `ping`: counted, or queued again for a retry. Under _mutex.
    void Settle(Ping&& ping, const HttpResponse& response);
    bool Idle() const { return _queue.empty() && !_busy; }

    VastPingSettings _settings;
    std::mutex _mutex;
    std::condition_variable _wake;
    std::condition_variable _idle;
    std::deque<Ping> _queue;
    bool _busy = false;
    bool _stop = false;
    std::atomic<bool> _cancel{false};
    std::atomic<int> _delivered{0};
    std::atomic<int> _givenUp{0};
    std::thread _thread;
    // Polled pingers: the ping in flight and its request.
    Ping _sending;
    std::unique_ptr<HttpExchange> _exchange;
};

// Quitting: gives the pings still queued `budget` to go out, then stops the pinger and hands `done`
// the number left behind. On the desktop this waits; in the browser, whose requests move only while
// the page's event loop runs, it returns at once and a timer of the page polls the pinger on after
// the game has quit, calling `done` when it is idle or the budget has run out.
void FinishPinger(std::unique_ptr<VastPinger> pinger, std::chrono::milliseconds budget,
                  std::function<void(int lost)> done);

}  // namespace mf
