// The analytics client as a part of the running game: the app installs it at start-up, components reach
// it through their scene, a polled sender gets its turn at the start of each frame, and it delivers what
// it can (bounded) when the game ends.
#pragma once

#include <memory>

#include "engine/scene/Scene.h"
#include "engine/sdk/analytics/AnalyticsClient.h"

namespace mf {

class AnalyticsSystem : public SceneSystem {
public:
    explicit AnalyticsSystem(std::unique_ptr<AnalyticsClient> client) : _client(std::move(client)) {}
    ~AnalyticsSystem() override { _client->Shutdown(); }

    AnalyticsClient& Client() { return *_client; }
    void BeginFrame() override { _client->Poll(); }

private:
    std::unique_ptr<AnalyticsClient> _client;
};

}  // namespace mf
