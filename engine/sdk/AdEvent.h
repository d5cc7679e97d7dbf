// One event of the advertising client: a list of handlers called in the order they subscribed.
// Subscriptions last for the program (the client's lifetime); a handler given an owner is skipped
// once that owner is gone, so a destroyed component is never called.
#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace mf {

template <class... Args>
class AdEvent {
public:
    using Handler = std::function<void(Args...)>;

    void Subscribe(Handler handler, std::weak_ptr<const void> owner = {}) {
        const bool owned = !owner.expired();
        _entries.push_back({std::move(handler), std::move(owner), owned});
    }
    int HandlerCount() const { return static_cast<int>(_entries.size()); }

    // Called by the client only, on the main thread. Handlers subscribed during the call wait for
    // the next event.
    void Raise(Args... args) const {
        const size_t count = _entries.size();
        for (size_t i = 0; i < count; ++i) {
            const Entry& e = _entries[i];
            if (e.Owned && e.Owner.expired()) continue;
            e.Callback(args...);
        }
    }

private:
    struct Entry {
        Handler Callback;
        std::weak_ptr<const void> Owner;
        bool Owned = false;
    };
    std::vector<Entry> _entries;
};

}  // namespace mf
