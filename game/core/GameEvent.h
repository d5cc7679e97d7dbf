// Event channels: shared data assets, one per kind of notification. A raiser holds the channel and
// raises it with a payload; listener components subscribe while enabled and forward each payload to
// their response list from scene data.
#pragma once

#include <string>
#include <vector>

#include "engine/scene/Asset.h"
#include "engine/scene/Component.h"
#include "engine/scene/SceneObject.h"

namespace mf {

// The payload of channels that carry none.
struct Void {};

template <class T>
class IGameEventListener {
public:
    virtual ~IGameEventListener() = default;
    virtual void OnEventRaised(T item) = 0;
};

template <class T>
class BaseGameEvent : public Asset {
public:
    // Delivers `item` to every subscribed listener, the most recent subscriber first. Listeners that
    // subscribe during the raise are not called by it; a listener removed before its turn is skipped,
    // and every other one is called exactly once, however many listeners a response removes.
    void Raise(T item) {
        RaiseFrame frame{static_cast<int>(eventListeners.size()) - 1, _innermost};
        _innermost = &frame;
        for (; frame.index >= 0; --frame.index)
            if (frame.index < static_cast<int>(eventListeners.size())) eventListeners[frame.index]->OnEventRaised(item);
        _innermost = frame.outer;
    }

    void RegisterListener(IGameEventListener<T>* listener) {
        for (auto* l : eventListeners)
            if (l == listener) return;
        eventListeners.push_back(listener);
    }

    void UnregisterListener(IGameEventListener<T>* listener) {
        for (size_t i = 0; i < eventListeners.size(); ++i) {
            if (eventListeners[i] != listener) continue;
            eventListeners.erase(eventListeners.begin() + static_cast<long>(i));
            // Raises in progress walk downwards: a removal below their position shifts the listeners
            // they have yet to call one place down.
            for (RaiseFrame* f = _innermost; f; f = f->outer)
                if (static_cast<int>(i) < f->index) --f->index;
            return;
        }
    }

    // One line per subscribed listener, for diagnostics.
    std::vector<std::string> GetListeners() const {
        std::vector<std::string> out;
        for (auto* l : eventListeners) {
            if (auto* c = dynamic_cast<Component*>(l))
                out.push_back(c->GetObject().Name() + " (" + c->Type().Name + ")");
            else
                out.push_back("listener");
        }
        return out;
    }

    // A channel starts every run with no subscriptions.
    void OnLoaded() override { eventListeners.clear(); }

    int ListenerCount() const { return static_cast<int>(eventListeners.size()); }

protected:
    std::vector<IGameEventListener<T>*> eventListeners;

private:
    struct RaiseFrame {
        int index;
        RaiseFrame* outer;
    };
    RaiseFrame* _innermost = nullptr;
};

class VoidEvent : public BaseGameEvent<Void> {
    MF_TYPE(VoidEvent)
public:
    void Raise() { BaseGameEvent<Void>::Raise(Void{}); }
    using BaseGameEvent<Void>::Raise;
};

class IntEvent : public BaseGameEvent<int> {
    MF_TYPE(IntEvent)
};

class BoolEvent : public BaseGameEvent<bool> {
    MF_TYPE(BoolEvent)
};

class ComponentEvent : public BaseGameEvent<Component*> {
    MF_TYPE(ComponentEvent)
};

}  // namespace mf
