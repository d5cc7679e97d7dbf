/*
 * Queues level events on the scene's analytics client and sends them at once. Every hook gets the
 * client through Client(), which first passes on the consent found in the store, so no event is
 * reported under an outdated answer.
 */
#include "game/services/AnaliticEventsHandler.h"

#include "engine/prefs/PrefsSystem.h"
#include "engine/sdk/analytics/AnalyticsSystem.h"
#include "game/core/LevelManager.h"
#include "game/services/StatsConsent.h"

namespace mf {

AnalyticsClient* AnaliticEventsHandler::Client() {
    AnalyticsClient* client = AnalyticsSystem::Of(GetScene());
    if (!client) return nullptr;
    auto* prefs = GetScene().GetSystem<PrefsSystem>();
    // Without a preferences system the question counts as not answered.
    client->SetConsent(prefs ? StatsConsentOf(prefs->Store()) : AnalyticsConsent::NotAnswered);
    return client;
}

void AnaliticEventsHandler::ReportLevelEvent(AnalyticsClient& client, std::string_view name, int level) {
    AnalyticsParameters parameters;
    parameters["level_number"] = level;
    client.Report(name, parameters);
}

void AnaliticEventsHandler::OnStart() {
    AnalyticsClient* client = Client();
    LevelManager* levels = LevelManager::Instance();
    if (!client || !levels) return;
    ReportLevelEvent(*client, "level_start", levels->Level());
    client->SendNow();
}

void AnaliticEventsHandler::OnLevelComplete(int level) {
    AnalyticsClient* client = Client();
    if (!client) return;
    ReportLevelEvent(*client, "level_finish", level);
    // Completing level 4 reports a finish for 4 and a start for 5.
    ReportLevelEvent(*client, "level_start", level + 1);
    client->SendNow();
}

// The returned client is not needed; the call is made for its side effect of refreshing the
// consent.
void AnaliticEventsHandler::OnQuit() { Client(); }

MF_REFLECT(AnaliticEventsHandler) { MF_METHOD(OnLevelComplete); }

}  // namespace mf
