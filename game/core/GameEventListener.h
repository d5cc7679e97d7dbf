// Listener components: subscribed to their channel exactly while enabled, forwarding every payload
// to the response list set up in scene data.
#pragma once

#include <memory>

#include "engine/scene/Response.h"
#include "game/core/GameEvent.h"

namespace mf {

class ResponseVoidEvent : public Response<Void> {};
class ResponseIntEvent : public Response<int> {};
class ResponseBoolEvent : public Response<bool> {};
class ResponseComponentEvent : public Response<Component*> {};

template <class T, class E, class R>
class BaseGameEventListener : public Component, public IGameEventListener<T> {
public:
    E* GameEvent() const { return gameEvent.get(); }
    // Moves the subscription along when the listener is live, so no channel keeps a listener that
    // has left it.
    void SetGameEvent(std::shared_ptr<E> channel) {
        bool live = IsActiveAndEnabled();
        if (live && gameEvent) gameEvent->UnregisterListener(this);
        gameEvent = std::move(channel);
        if (live && gameEvent) gameEvent->RegisterListener(this);
    }
    R& EventResponse() { return eventResponse; }

    void OnEnable() override {
        if (gameEvent) gameEvent->RegisterListener(this);
    }
    void OnDisable() override {
        if (gameEvent) gameEvent->UnregisterListener(this);
    }
    void OnEventRaised(T item) override { eventResponse.Call(item); }

protected:
    std::shared_ptr<E> gameEvent;
    R eventResponse;
};

class VoidListener : public BaseGameEventListener<Void, VoidEvent, ResponseVoidEvent> {
    MF_TYPE(VoidListener)
};
class IntListener : public BaseGameEventListener<int, IntEvent, ResponseIntEvent> {
    MF_TYPE(IntListener)
};
class BoolListener : public BaseGameEventListener<bool, BoolEvent, ResponseBoolEvent> {
    MF_TYPE(BoolListener)
};
class ComponentListener : public BaseGameEventListener<Component*, ComponentEvent, ResponseComponentEvent> {
    MF_TYPE(ComponentListener)
};

}  // namespace mf
