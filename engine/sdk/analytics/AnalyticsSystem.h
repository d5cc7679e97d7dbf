// The analytics client as a part of the running game: the app installs it at start-up, components reach
// it through their scene, and it delivers what it can (bounded) when the game ends.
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

private:
    std::unique_ptr<AnalyticsClient> _client;
};

}  // namespace mf
