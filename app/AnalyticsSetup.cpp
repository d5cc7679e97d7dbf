/*
 * Works out where analytics events go and which consent applies, then hands a configured client to
 * the scene as a system. PrefsSystem must be in the scene beforehand, or the stored answer is
 * missed and consent starts as NotAnswered.
 */
#include "app/AnalyticsSetup.h"

#include "engine/core/Log.h"
#include "engine/prefs/PrefsSystem.h"
#include "engine/sdk/analytics/AnalyticsSettings.h"
#include "engine/sdk/analytics/AnalyticsSystem.h"
#include "game/services/StatsConsent.h"

namespace mf {

void InstallAnalytics(const LaunchOptions& o, Scene& scene, const std::filesystem::path& savePath) {
    const std::filesystem::path folder = savePath.has_parent_path() ? savePath.parent_path() : ".";
    AnalyticsSettingsSources sources = AnalyticsSettingsFromEnvironment(folder / "analytics.json");
    sources.ArgUrl = o.AnalyticsUrl;
    sources.ArgKey = o.AnalyticsKey;
    const AnalyticsSettings settings = ResolveAnalyticsSettings(sources);
    for (const std::string& problem : settings.Problems) Log().warn("Analytics settings: {}", problem);

    AnalyticsConfig config;
    config.QueuePath = folder / "analytics.db";
    config.Endpoint = settings.Url;
    config.WriteKey = settings.Key;
    auto* prefs = scene.Systems().Find<PrefsSystem>();
    config.Consent = prefs ? StatsConsentOf(prefs->Store()) : AnalyticsConsent::NotAnswered;
    // Nobody answers the statistics question in a bot's run: it reports only to a collector named for it,
    // and never against the player's stored refusal.
    const bool bot = o.Autoplay;
    // A stored refusal is left as it is. Any other answer is replaced: a player's Given drops to
    // NotAnswered when the address came from somewhere other than the command line.
    if (bot && config.Consent != AnalyticsConsent::Refused)
        config.Consent = settings.UrlFromCommandLine ? AnalyticsConsent::Given : AnalyticsConsent::NotAnswered;

    auto client = std::make_unique<AnalyticsClient>(std::move(config));
    if (bot) client->LockConsent(client->Consent());
    // config has been moved from by now, so consent is read from the client and the address from
    // settings.
    if (client->Sending() && client->Consent() == AnalyticsConsent::Given)
        Log().info("Analytics: events go to {} (write key {})", UrlForLog(settings.Url), MaskedKey(settings.Key));
    scene.Systems().Add<AnalyticsSystem>(std::move(client));
}

}  // namespace mf
