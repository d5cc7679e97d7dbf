#include "engine/sdk/vast/VastPinger.h"

#include <algorithm>

#include "engine/net/HttpClient.h"

namespace mf {

VastPinger::VastPinger(VastPingSettings settings) : _settings(std::move(settings)) {
    _settings.attempts = std::max(1, _settings.attempts);
    _thread = std::thread([this] { Run(); });
}

VastPinger::~VastPinger() {
    {
        std::lock_guard lock(_mutex);
        _stop = true;
    }
    _cancel = true;
    _wake.notify_all();
    _thread.join();
}

void VastPinger::Fire(std::string url) {
    if (url.empty()) return;
    {
        std::lock_guard lock(_mutex);
        _queue.push_back({std::move(url), 0, std::chrono::steady_clock::now()});
    }
    _wake.notify_all();
}

bool VastPinger::WaitUntilIdle(std::chrono::milliseconds max) {
    std::unique_lock lock(_mutex);
    return _idle.wait_for(lock, max, [&] { return _queue.empty() && !_busy; });
}

void VastPinger::Run() {
    std::unique_lock lock(_mutex);
    while (true) {
        if (_stop) return;
        if (_queue.empty()) {
            _idle.notify_all();
            _wake.wait(lock, [&] { return _stop || !_queue.empty(); });
            continue;
        }
        // Pings go in the order they were fired; a retry waits its turn by its due time.
        auto next =
            std::min_element(_queue.begin(), _queue.end(), [](const Ping& a, const Ping& b) { return a.due < b.due; });
        if (next->due > std::chrono::steady_clock::now()) {
            _wake.wait_until(lock, next->due);
            continue;
        }
        Ping ping = std::move(*next);
        _queue.erase(next);
        _busy = true;
        lock.unlock();

        HttpRequest request;
        request.url = ping.url;
        request.connectTimeout = _settings.connectTimeout;
        request.totalTimeout = _settings.totalTimeout;
        request.maxBodyBytes = 64 * 1024;  // a tracking answer is a pixel; anything bigger is not read
        request.caFile = _settings.caFile;
        request.cancel = &_cancel;
        HttpResponse response = PerformHttpRequest(request);
        // No answer, or a server error: try again later. A refused URL or a 4xx will not get better.
        bool retry = (!response.Answered() && response.failure != HttpFailure::BadUrl &&
                      response.failure != HttpFailure::BadHeader && response.failure != HttpFailure::Cancelled) ||
                     (response.Answered() && response.status >= 500);

        lock.lock();
        _busy = false;
        if (!retry) {
            if (response.Answered()) {
                ++_delivered;
            } else {
                ++_givenUp;
            }
        } else if (ping.attempt + 1 >= _settings.attempts) {
            ++_givenUp;
        } else {
            ping.due = std::chrono::steady_clock::now() + _settings.retryDelay * (1 << ping.attempt);
            ++ping.attempt;
            _queue.push_back(std::move(ping));
        }
    }
}

}  // namespace mf
