/*
 * Queues completed levels and reports them once the preferences store has no writes pending.
 * OnLevelComplete fills the queue, OnUpdate retries on each frame while it holds anything, and
 * ReportSaved empties it. Every report obtains its client through Client(), which applies the
 * current consent first.
 */
#include "game/services/AnaliticEventsHandler.h"

#include "engine/prefs/PrefsSystem.h"
#include "engine/sdk/analytics/AnalyticsSystem.h"
#include "game/level/LevelManager.h"
#include "game/services/StatsConsent.h"

namespace mf {

AnalyticsClient* AnaliticEventsHandler::Client() {
    // Most tests run without analytics.
    auto* analytics = GetScene().Systems().Find<AnalyticsSystem>();
    AnalyticsClient* client = analytics ? &analytics->Client() : nullptr;
    if (!client) return nullptr;
    auto* prefs = GetScene().Systems().Find<PrefsSystem>();
    // Without a preferences store there is no answer to read, so the consent counts as not given
    // yet.
    client->SetConsent(prefs ? StatsConsentOf(prefs->Store()) : AnalyticsConsent::NotAnswered);
    return client;
}

void AnaliticEventsHandler::ReportLevelEvent(AnalyticsClient& client, std::string_view name, int level) {
    AnalyticsParameters parameters;
    parameters["level_number"] = level;
    client.Report(name, parameters);
}

void AnaliticEventsHandler::OnStart() {
    _completed.reserve(4);
    AnalyticsClient* client = Client();
    LevelManager* levels = LevelManager::Instance();
    if (!client || !levels) return;
    ReportLevelEvent(*client, "level_start", levels->Level());
    client->SendNow();
}

void AnaliticEventsHandler::OnLevelComplete(int level) {
    // The level manager saves right after this channel; the save commits at the end of the frame.
    _completed.push_back(level);
    // With no store there is no save to wait for, so the report goes out at once.
    if (!GetScene().Systems().Find<PrefsSystem>()) ReportSaved();
}

void AnaliticEventsHandler::OnUpdate() {
    if (!_completed.empty()) ReportSaved();
}

void AnaliticEventsHandler::ReportSaved() {
    auto* prefs = GetScene().Systems().Find<PrefsSystem>();
    // The queue is kept here, so the next frame tries again.
    if (prefs && prefs->Store().HasPendingWrites()) return;
    AnalyticsClient* client = Client();
    if (client) {
        // Completing level 3 sends a finish for 3 and a start for 4.
        for (int level : _completed) {
            ReportLevelEvent(*client, "level_finish", level);
            ReportLevelEvent(*client, "level_start", level + 1);
        }
        client->SendNow();
    }
    // Cleared even without a client, otherwise the queue would grow with each level.
    _completed.clear();
}

void AnaliticEventsHandler::OnQuit() {
    // The commit comes first because ReportSaved gives up while writes are pending, and no later
    // frame would retry.
    if (auto* prefs = GetScene().Systems().Find<PrefsSystem>()) prefs->Store().CommitAtQuit();
    if (!_completed.empty()) ReportSaved();
    Client();
}

MF_REFLECT(AnaliticEventsHandler) { MF_METHOD(OnLevelComplete); }

}  // namespace mf
