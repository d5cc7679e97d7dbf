/*
 * Turns the launch options into an installed AdClient, then records what that client and two game
 * channels report during the run. InstallAds has to come before MakeAdRunLog, which looks the
 * client up among the scene's systems and returns null without one. Each recorded step passes
 * through Add, which stamps it with time and frame, and both the report's counts and the written
 * file are drawn from that one list.
 */
#include "app/AdsSetup.h"

#include <cstdio>
#include <exception>

#include "app/Report.h"
#include "engine/core/Log.h"
#include "engine/data/AssetStore.h"
#include "engine/prefs/Prefs.h"
#include "engine/prefs/PrefsSystem.h"
#include "engine/sdk/vast/VastAdProvider.h"
#include "engine/sdk/vast/VastAdServerSetting.h"

namespace mf {

namespace fs = std::filesystem;

bool InstallAds(const LaunchOptions& o, Scene& scene, const fs::path& assets) {
    AdSettings settings;
    settings.Provider = o.AdsProvider;
    settings.AssetsFolder = assets;
    settings.LoadFailRate = o.AdsFailRate;
    settings.ShowFails = o.AdsShowFail;
    // A run without a seed falls back to 1, so its fault seed is the same each time.
    settings.FaultSeed = o.Seed ? *o.Seed : 1;
    // The stored answer is read once, here, so PrefsSystem must already be in the scene. An
    // unanswered setting reads as 0 and gives false.
    if (auto* prefs = scene.Systems().Find<PrefsSystem>())
        settings.Personalised = prefs->Store().GetInt("AdsConsent", 0) == 1;
    if (o.FixedDt) settings.FixedLoadFrames = FIXED_RUN_LOAD_FRAMES;
    // An ad server named on the command line or in ads.json beside the save takes the house
    // network's place.
    const fs::path save = SavePathOf(o);
    // A bare file name such as save.json has no parent path; the current folder then stands in.
    const fs::path saveFolder = save.has_parent_path() ? save.parent_path() : fs::path(".");
    const VastAdServerSetting server = ResolveAdServerSetting(o.AdServer, saveFolder / "ads.json");
    if (!server.Problem.empty()) Log().warn("Ads: {}; the house network serves instead", server.Problem);
    if (!server.Url.empty()) {
        VastProviderSettings vast;
        vast.AdServer = server.Url;
        vast.Load.WindowWidth = o.Width;
        vast.Load.WindowHeight = o.Height;
        // Video files wait beside the save while their ad lives.
        vast.Load.MediaFolder = saveFolder / "ad-media";
        Log().info("Ads: from the ad server {} (set in {})", server.Url, server.Source);
        // The player's privacy answer comes first (the house network, on this machine, needs none).
        settings.HoldRequests = true;
        AdClient::Install(scene, settings, std::make_unique<VastAdProvider>(std::move(vast)));
        return true;
    }
    // An exception from Install becomes a logged error and a false result, leaving the caller to
    // decide how the run ends.
    try {
        AdClient::Install(scene, settings);
    } catch (const std::exception& e) {
        Log().error("--ads-provider: {}", e.what());
        return false;
    }
    return true;
}

AdRunLog::AdRunLog(Scene& scene, AdClient* client, std::shared_ptr<BoolEvent> booster,
                   std::shared_ptr<IntEvent> completed)
    : _scene(scene), _booster(std::move(booster)), _completed(std::move(completed)) {
    _lines.reserve(CAPACITY);
    // The callback holds a bare this, as do the listener registrations below, so the destructor
    // has to undo all three.
    if (client)
        client->SetLogger([this](const AdLogEntry& e) {
            Line l;
            l.Type = Line::AD;
            l.Ad = e;
            Add(l);
        });
    if (_booster) _booster->RegisterListener(this);
    if (_completed) _completed->RegisterListener(&_completedListener);
}

AdRunLog::~AdRunLog() {
    // The client is looked up again rather than remembered, so one already removed from the
    // systems is simply skipped. The scene itself must outlive the log.
    if (AdClient* client = _scene.Systems().Find<AdClient>()) client->SetLogger(nullptr);
    if (_booster) _booster->UnregisterListener(this);
    if (_completed) _completed->UnregisterListener(&_completedListener);
}

void AdRunLog::Add(const Line& line) {
    // Stopping at the reserved 16384 lines keeps push_back from ever reallocating. The earliest
    // lines are kept and later ones dropped, so the counts stop growing too.
    if (_lines.size() >= CAPACITY) {
        _full = true;
        return;
    }
    _lines.push_back(line);
    _lines.back().GameTime = _scene.GetTime().GameTime;
    _lines.back().Frame = _scene.GetTime().FrameCount;
}

void AdRunLog::OnEventRaised(bool value) {
    Line l;
    l.Type = Line::BOOSTER;
    l.Value = value;
    Add(l);
}

void AdRunLog::CompletedListener::OnEventRaised(int level) {
    Line l;
    l.Type = Line::FIELD_COMPLETED;
    l.Level = level;
    _log.Add(l);
}

int AdRunLog::Count(AdLogEntry::Kind kind, AdFormat format) const {
    int n = 0;
    // The line's own type is tested first because booster and field lines also carry a default Ad
    // entry. Each match adds 1.
    for (const Line& l : _lines) n += l.Type == Line::AD && l.Ad.Type == kind && l.Ad.Format == format;
    return n;
}

int AdRunLog::BoostersStarted() const {
    int n = 0;
    // Only switch-on lines count: on, off, on gives 2.
    for (const Line& l : _lines) n += l.Type == Line::BOOSTER && l.Value;
    return n;
}

void AdRunLog::AddTo(RunReport& report) const {
    report.Set("interstitials_shown", Count(AdLogEntry::DISPLAYED, AdFormat::Interstitial));
    report.Set("rewarded_shown", Count(AdLogEntry::DISPLAYED, AdFormat::Rewarded));
    report.Set("boosters", BoostersStarted());
}

bool AdRunLog::Write(const fs::path& file) const {
    std::FILE* f = std::fopen(file.c_str(), "w");
    if (!f) return false;
    for (const Line& l : _lines) {
        // Adding 0.5 before the cast rounds to the nearest millisecond: 0.0166 s becomes 17.1 and
        // is written as 17.
        const long long ms = static_cast<long long>(l.GameTime * 1000.0 + 0.5);
        std::fprintf(f, "frame=%lld t_ms=%lld ", l.Frame, ms);
        switch (l.Type) {
            case Line::AD:
                std::fprintf(f, "event=%s format=%s\n", AdLogKindName(l.Ad.Type), AdFormatName(l.Ad.Format));
                break;
            case Line::BOOSTER: std::fprintf(f, "event=booster value=%d\n", l.Value ? 1 : 0); break;
            case Line::FIELD_COMPLETED: std::fprintf(f, "event=field_completed level=%d\n", l.Level); break;
        }
    }
    // A closing line tells the reader that the log was cut short.
    if (_full) std::fprintf(f, "event=log_full\n");
    // Buffered text may reach the disk only at the close, so a failed write can first show up
    // here.
    return std::fclose(f) == 0;
}

std::unique_ptr<AdRunLog> MakeAdRunLog(Scene& scene, AssetStore& store) {
    AdClient* client = scene.Systems().Find<AdClient>();
    if (!client) return nullptr;
    std::shared_ptr<BoolEvent> booster;
    std::shared_ptr<IntEvent> completed;
    // A channel that fails to load stays null, which the log's constructor and destructor both
    // allow for, so ads are still recorded.
    try {
        booster = store.Load<BoolEvent>("channels/Booster.json");
        completed = store.Load<IntEvent>("channels/FieldCompleted.json");
    } catch (const std::exception& e) {
        Log().warn("the ad log hears no booster or field channel: {}", e.what());
    }
    return std::make_unique<AdRunLog>(scene, client, std::move(booster), std::move(completed));
}

}  // namespace mf
