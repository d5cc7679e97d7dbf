// Reports level progress to the analytics service: "level_start" with the level being played when the
// game starts, then a "level_finish" / "level_start" pair for each completed level; each group is sent
// at once. The parameter "level_number" is an integer.
//
// Before each report it passes the player's statistics choice (StatsConsent) to the client, so a "no"
// given during play keeps the next events out and empties the queue; at quit it does so once more before
// the client's last send.
//
// A completed level is reported only once its save has reached the disk: a game killed in between
// must not report a finish the player then plays again.
#pragma once

#include <string_view>
#include <vector>

#include "engine/scene/Component.h"

namespace mf {

class AnalyticsClient;

class AnaliticEventsHandler : public Component {
    MF_TYPE(AnaliticEventsHandler)
public:
    void OnStart() override;
    // Response to the level manager's field-completed channel: `level` is the level just completed.
    void OnLevelComplete(int level);
    void OnUpdate() override;
    void OnQuit() override;

private:
    // Reports the completions whose save has been committed (all of them when there is no store).
    void ReportSaved();
    // The scene's analytics client with the player's current choice applied, or nullptr without one.
    AnalyticsClient* Client();
    void ReportLevelEvent(AnalyticsClient& client, std::string_view name, int level);

    std::vector<int> _completed;  // levels completed whose save is not on disk yet
};

}  // namespace mf
