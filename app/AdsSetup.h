// Start-up of the advertising client for a run, and the run's ad log.
//
// The provider is the house network unless --ads-provider names another; --ads-fail-rate and
// --ads-show-fail inject failures. Requests are personalised only once the player has answered the
// "AdsConsent" setting with 1. Runs with a fixed frame time get loads that report a fixed number of
// frames after they were asked for, so they repeat.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/LaunchOptions.h"
#include "engine/scene/Scene.h"
#include "engine/sdk/AdClient.h"
#include "game/core/GameEvent.h"

namespace mf {

class AssetStore;
class RunReport;

// Frames a load takes in a repeatable run (about a tenth of a second at 60 frames a second).
inline constexpr int FIXED_RUN_LOAD_FRAMES = 6;

// Installs the scene's AdClient. False (after logging why) when the provider is unknown.
bool InstallAds(const LaunchOptions& options, Scene& scene, const std::filesystem::path& assets);

// What the ads did in a run, with the game time and frame of each step: load requests, shows and
// the client's events, booster starts and ends, completed fields. Kept in memory reserved up front
// (so recording costs no allocation in play) and written out at the end with --ads-log.
class AdRunLog : public IGameEventListener<bool> {
public:
    static constexpr size_t CAPACITY = 1 << 14;

    struct Line {
        enum Kind { AD, BOOSTER, FIELD_COMPLETED };
        Kind Type = AD;
        AdLogEntry Ad;
        bool Value = false;  // booster on or off
        int Level = 0;       // the level just completed
        double GameTime = 0;
        long long Frame = 0;
    };

    AdRunLog(Scene& scene, AdClient* client, std::shared_ptr<BoolEvent> booster, std::shared_ptr<IntEvent> completed);
    ~AdRunLog() override;

    void OnEventRaised(bool value) override;
    int Count(AdLogEntry::Kind kind, AdFormat format) const;
    int BoostersStarted() const;
    // Adds interstitials_shown, rewarded_shown and boosters.
    void AddTo(RunReport& report) const;
    // One line per step: "frame=N t_ms=N event=NAME format=F" (ads), "event=booster value=0|1",
    // "event=field_completed level=N". False when the file cannot be written.
    bool Write(const std::filesystem::path& file) const;

private:
    class CompletedListener : public IGameEventListener<int> {
    public:
        explicit CompletedListener(AdRunLog& log) : _log(log) {}
        void OnEventRaised(int level) override;

    private:
        AdRunLog& _log;
    };
    void Add(const Line& line);

    Scene& _scene;
    std::shared_ptr<BoolEvent> _booster;
    std::shared_ptr<IntEvent> _completed;
    CompletedListener _completedListener{*this};
    std::vector<Line> _lines;
    bool _full = false;
};

// Makes the run log when the scene has ads (after the scene is loaded, so its channels are known).
std::unique_ptr<AdRunLog> MakeAdRunLog(Scene& scene, AssetStore& store);

}  // namespace mf
