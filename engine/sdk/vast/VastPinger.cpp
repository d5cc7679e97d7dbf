#include "engine/sdk/vast/VastPinger.h"

#include <algorithm>

#include "engine/net/HttpClient.h"

namespace mf {

VastPinger::VastPinger(VastPingSettings settings) : _settings(std::move(settings)) {
    _settings.Attempts = std::max(1, _settings.Attempts);
    _thread = std::thread([this] { Run(); });
}

VastPinger::~VastPinger() { Finish(std::chrono::milliseconds(0)); }

int VastPinger::Finish(std::chrono::milliseconds budget) {
    if (!_thread.joinable()) return 0;
    WaitUntilIdle(budget);
    int lost = 0;
    {
        std::lock_guard lock(_mutex);
        _stop = true;
        lost = static_cast<int>(_queue.size()) + (_busy ? 1 : 0);
        _queue.clear();
    }
    _cancel = true;
    _wake.notify_all();
    _thread.join();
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
            std::min_element(_queue.begin(), _queue.end(), [](const Ping& a, const Ping& b) { return a.Due < b.Due; });
        if (next->Due > std::chrono::steady_clock::now()) {
            _wake.wait_until(lock, next->Due);
            continue;
        }
        Ping ping = std::move(*next);
        _queue.erase(next);
        _busy = true;
        lock.unlock();

        HttpRequest request;
        request.Url = ping.Url;
        request.ConnectTimeout = _settings.ConnectTimeout;
        request.TotalTimeout = _settings.TotalTimeout;
        request.MaxBodyBytes = 64 * 1024;  // a tracking answer is a pixel; anything bigger is not read
        request.CaFile = _settings.CaFile;
        request.Cancel = &_cancel;
        HttpResponse response = PerformHttpRequest(request);
        // No answer, or a server error: try again later. A refused URL or a 4xx will not get better.
        bool retry = (!response.Answered() && response.Failure != HttpFailure::BadUrl &&
                      response.Failure != HttpFailure::BadHeader && response.Failure != HttpFailure::Cancelled) ||
                     (response.Answered() && response.Status >= 500);

        lock.lock();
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
            ping.Due = std::chrono::steady_clock::now() + _settings.RetryDelay * (1 << ping.Attempt);
            ++ping.Attempt;
            _queue.push_back(std::move(ping));
        }
    }
}

}  // namespace mf
