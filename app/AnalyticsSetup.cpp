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
    sources.argUrl = o.analyticsUrl;
    sources.argKey = o.analyticsKey;
    const AnalyticsSettings settings = ResolveAnalyticsSettings(sources);
    for (const std::string& problem : settings.problems) Log().warn("Analytics settings: {}", problem);

    AnalyticsConfig config;
    config.queuePath = folder / "analytics.db";
    config.endpoint = settings.url;
    config.writeKey = settings.key;
    auto* prefs = scene.GetSystem<PrefsSystem>();
    config.consent = prefs ? StatsConsentOf(prefs->Store()) : AnalyticsConsent::NotAnswered;
    // Nobody answers the statistics question in a bot's run: it reports only to a collector named for it.
    const bool bot = o.autoplay;
    if (bot) config.consent = settings.urlFromCommandLine ? AnalyticsConsent::Given : AnalyticsConsent::NotAnswered;

    auto client = std::make_unique<AnalyticsClient>(std::move(config));
    if (bot) client->LockConsent(client->Consent());
    if (client->Sending() && client->Consent() == AnalyticsConsent::Given)
        Log().info("Analytics: events go to {} (write key {})", UrlForLog(settings.url), MaskedKey(settings.key));
    scene.AddSystem<AnalyticsSystem>(std::move(client));
}

}  // namespace mf
