/*
 * Sends tracking URLs in the background, one at a time, and tries again when the network or the
 * server fails. Fire queues a ping; either the thread in Run or the caller's Poll takes the one
 * due first, sends it, and lets Settle count it or queue it again. Finish ends the work and says
 * how many pings were lost. FinishPinger does this at quit, through page timers in the browser,
 * where it cannot wait.
 */
#include "engine/sdk/vast/VastPinger.h"

#include <algorithm>

#include "engine/net/HttpClient.h"

#ifdef __EMSCRIPTEN__
#include <emscripten/eventloop.h>
#endif

namespace mf {

VastPinger::VastPinger(VastPingSettings settings) : _settings(std::move(settings)) {
    // At least one attempt, and fixed before the thread starts: RequestFor later reads the
    // settings with the mutex released.
    _settings.Attempts = std::max(1, _settings.Attempts);
#ifdef __EMSCRIPTEN__
    // No thread, and no request that waits (engine/core/Platform.h).
    _settings.Polled = true;
#else
    if (!_settings.Polled) _thread = std::thread([this] { Run(); });
#endif
}

VastPinger::~VastPinger() { Finish(std::chrono::milliseconds(0)); }

int VastPinger::Finish(std::chrono::milliseconds budget) {
    if (_settings.Polled ? _stop : !_thread.joinable()) return 0;
    WaitUntilIdle(budget);
    int lost = 0;
    {
        std::lock_guard lock(_mutex);
        _stop = true;
        // A ping in flight counts as lost too: two queued and one being sent give 3.
        lost = static_cast<int>(_queue.size()) + (_busy ? 1 : 0);
        _queue.clear();
    }
    _cancel = true;
    _wake.notify_all();
    // Joined with the mutex released, because Run has to take it again before it can see _stop.
    if (_thread.joinable()) _thread.join();
    // Dropping the exchange drops its connection.
    _exchange.reset();
    _busy = false;
    return lost;
}

void VastPinger::Fire(std::string url) {
    if (url.empty()) return;
    {
        std::lock_guard lock(_mutex);
        if (_stop) return;
        _queue.push_back({std::move(url), 0, std::chrono::steady_clock::now()});
    }
    _wake.notify_all();
}

bool VastPinger::WaitUntilIdle(std::chrono::milliseconds max) {
    if (!_settings.Polled) {
        std::unique_lock lock(_mutex);
        return _idle.wait_for(lock, max, [&] { return Idle(); });
    }
    const auto end = std::chrono::steady_clock::now() + max;
    while (true) {
        // A polled pinger has no thread to make progress, so the wait does the sending steps
        // itself; a max of 0 gives one step and one check.
        Poll();
        {
            std::lock_guard lock(_mutex);
            if (Idle()) return true;
        }
        if constexpr (!PLATFORM_THREADS) return false;
        if (std::chrono::steady_clock::now() >= end) return false;
        // The answer is on its way over the network: look again shortly.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

HttpRequest VastPinger::RequestFor(const Ping& ping) const {
    HttpRequest request;
    request.Url = ping.Url;
    request.ConnectTimeout = _settings.ConnectTimeout;
    request.TotalTimeout = _settings.TotalTimeout;
    request.MaxBodyBytes = 64 * 1024;  // a tracking answer is a pixel; anything bigger is not read
    request.CaFile = _settings.CaFile;
    request.Cancel = &_cancel;
    return request;
}

// Both callers hold the mutex. An answer with a status below 500 counts as delivered, even a 404.
void VastPinger::Settle(Ping&& ping, const HttpResponse& response) {
    // No answer, or a server error: try again later. A refused URL or a 4xx will not get better.
    bool retry = (!response.Answered() && response.Failure != HttpFailure::BadUrl &&
                  response.Failure != HttpFailure::BadHeader && response.Failure != HttpFailure::Cancelled) ||
                 (response.Answered() && response.Status >= 500);
    _busy = false;
    if (!retry) {
        if (response.Answered()) {
            ++_delivered;
        } else {
            ++_givenUp;
        }
    } else if (ping.Attempt + 1 >= _settings.Attempts) {
        ++_givenUp;
    } else {
        // The wait doubles: with three attempts, the second follows one RetryDelay after the first
        // fails and the third two after the second fails; a third failure then meets the test
        // above.
        ping.Due = std::chrono::steady_clock::now() + _settings.RetryDelay * (1 << ping.Attempt);
        ++ping.Attempt;
        _queue.push_back(std::move(ping));
    }
}

namespace {

// Pings go in the order they were fired; a retry waits its turn by its due time.
template <typename Queue>
auto NextPing(Queue& queue) {
    // The queue must not be empty, since the callers use the result unchecked. min_element takes
    // the first of equals, so pings with the same time keep their queue order.
    return std::min_element(queue.begin(), queue.end(), [](const auto& a, const auto& b) { return a.Due < b.Due; });
}

}  // namespace

void VastPinger::Poll() {
    if (!_settings.Polled) return;
    std::lock_guard lock(_mutex);
    if (_stop) return;
    if (_exchange) {
        if (!_exchange->Poll()) return;
        Settle(std::move(_sending), _exchange->Response());
        _exchange.reset();
    }
    if (_queue.empty()) return;
    auto next = NextPing(_queue);
    if (next->Due > std::chrono::steady_clock::now()) return;
    _sending = std::move(*next);
    _queue.erase(next);
    _busy = true;
    _exchange = std::make_unique<HttpExchange>(RequestFor(_sending));
}

#ifndef __EMSCRIPTEN__

void VastPinger::Run() {
    std::unique_lock lock(_mutex);
    while (true) {
        if (_stop) return;
        if (_queue.empty()) {
            _idle.notify_all();
            _wake.wait(lock, [&] { return _stop || !_queue.empty(); });
            continue;
        }
        auto next = NextPing(_queue);
        if (next->Due > std::chrono::steady_clock::now()) {
            _wake.wait_until(lock, next->Due);
            // Choose again instead of sending: Fire and Finish end the wait early too, and another
            // ping may now be due first.
            continue;
        }
        Ping ping = std::move(*next);
        _queue.erase(next);
        _busy = true;
        // A request can take as long as its timeout, so the mutex is released for it; Fire would
        // otherwise block its caller. _busy tells Finish that a ping is out.
        lock.unlock();
        HttpResponse response = PerformHttpRequest(RequestFor(ping));
        lock.lock();
        Settle(std::move(ping), response);
    }
}

#endif

#ifdef __EMSCRIPTEN__

namespace {

// A pinger that outlives the game, polled by a page timer until it is idle or its time is up.
struct PingerAfterQuit {
    std::unique_ptr<VastPinger> Pinger;
    std::chrono::steady_clock::time_point End;
    std::function<void(int)> Done;
};

constexpr double AFTER_QUIT_POLL_MS = 20;

void PollAfterQuit(void* data) {
    auto* state = static_cast<PingerAfterQuit*>(data);
    const bool idle = state->Pinger->WaitUntilIdle(std::chrono::milliseconds(0));
    if (!idle && std::chrono::steady_clock::now() < state->End) {
        emscripten_set_timeout(PollAfterQuit, AFTER_QUIT_POLL_MS, state);
        return;
    }
    const int lost = state->Pinger->Finish(std::chrono::milliseconds(0));
    if (state->Done) state->Done(lost);
    // The state owns the pinger, so this frees both, and no timer may be set with it afterwards.
    delete state;
}

}  // namespace

void FinishPinger(std::unique_ptr<VastPinger> pinger, std::chrono::milliseconds budget,
                  std::function<void(int lost)> done) {
    if (!pinger) return;
    auto* state = new PingerAfterQuit{std::move(pinger), std::chrono::steady_clock::now() + budget, std::move(done)};
    PollAfterQuit(state);
}

#else

void FinishPinger(std::unique_ptr<VastPinger> pinger, std::chrono::milliseconds budget,
                  std::function<void(int lost)> done) {
    // Without a pinger, done is not called; otherwise it runs before this function returns.
    if (!pinger) return;
    const int lost = pinger->Finish(budget);
    if (done) done(lost);
}

#endif

}  // namespace mf
