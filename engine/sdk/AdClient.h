// The advertising client: the one place the game asks for ads. It keeps the account key, starts a
// provider (the built-in house network unless the settings name another), loads interstitial and
// rewarded ads by ad unit id on a worker thread, shows them in a full-screen overlay above the game
// and the HUD, and reports what happened through its events.
//
// Threads and timing:
// - Every event is raised on the main thread inside AdClient::BeginFrame, which the scene calls at
//   the start of each frame (after time advances, before the start phase and the updates). Nothing
//   is ever raised from inside the call that caused it: a show that fails at once, or a load that
//   completes at once, still reports at the next frame's BeginFrame.
// - Loads run on the client's worker; a slow load never stalls a frame. With `FixedLoadFrames` set
//   (repeatable runs with a fixed frame time), each load reports exactly that many frames after it
//   was asked for, waiting for the worker at that frame if it is not done yet; so does the
//   initialised event.
// - While an ad is up, game time stops (the scene's time scale is 0) and the pointer goes to the ad
//   only; the overlay counts real (unscaled) time.
//
// The key is never logged in full: MaskSdkKey shows its first and last 4 characters at most.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/Texture.h"
#include "engine/scene/Scene.h"
#include "engine/sdk/AdEvent.h"
#include "engine/sdk/AdProvider.h"
#include "engine/sdk/AdTypes.h"

namespace mf {

class AdOverlay;

struct AdSettings {
    // The provider by name: "house" (the built-in network) or another registered one.
    std::string Provider = "house";
    std::filesystem::path AssetsFolder;
    // Fault injection: the share of loads (0..1) that fail, and whether every show fails.
    float LoadFailRate = 0;
    bool ShowFails = false;
    uint64_t FaultSeed = 1;
    // The player agreed to personalised ads.
    bool Personalised = false;
    // Nothing reaches the provider (not even its start) until AllowRequests(): a network provider may
    // not be asked for anything before the player has answered the privacy question.
    bool HoldRequests = false;
    // 0: a load reports as soon as the worker is done; N > 0: exactly N frames after the request.
    int FixedLoadFrames = 0;
    // Seconds before an interstitial's close button appears, and of a rewarded ad's countdown.
    float InterstitialCloseSeconds = 5;
    float RewardedSeconds = 15;
};

// The events of one ad format, raised for every ad of that format in the program.
struct AdFormatEvents {
    AdEvent<std::string_view, const AdInfo&> Loaded;
    AdEvent<std::string_view, const AdError&> LoadFailed;
    AdEvent<std::string_view, const AdInfo&> Displayed;
    AdEvent<std::string_view, const AdError&, const AdInfo&> DisplayFailed;
    AdEvent<std::string_view, const AdInfo&> Clicked;
    AdEvent<std::string_view, const AdInfo&> Hidden;
    AdEvent<std::string_view, const AdInfo&> RevenuePaid;
    // Rewarded ads only.
    AdEvent<std::string_view, const AdReward&, const AdInfo&> RewardReceived;
};

// One line of the client's activity, for run logs and tests: load requests when they are made,
// events when they are raised.
struct AdLogEntry {
    enum Kind {
        LOAD_REQUESTED,
        LOADED,
        LOAD_FAILED,
        DISPLAYED,
        DISPLAY_FAILED,
        CLICKED,
        HIDDEN,
        REVENUE_PAID,
        REWARD_RECEIVED,
        INITIALISED,
        SHOW_REQUESTED,
    };
    Kind Type = LOAD_REQUESTED;
    AdFormat Format = AdFormat::Interstitial;
    AdUnitText AdUnitId;
    double GameTime = 0;
    long long Frame = 0;
};
const char* AdLogKindName(AdLogEntry::Kind kind);

// The ad on screen and how far it has got.
struct AdShowing {
    AdFormat Format = AdFormat::Interstitial;
    AdInfo Info;
    std::unique_ptr<AdCreative> Creative;
    float Elapsed = 0;       // real seconds on screen (a video the browser plays: its playhead)
    float CloseAfter = 5;    // interstitial: the close button appears then
    float RewardAfter = 15;  // rewarded: the reward is granted then
    bool RewardGranted = false;
    bool AskingToClose = false;  // "Close the ad and lose the reward?" is up
    // A video creative's picture: one streaming texture the video writes its due frame into each
    // frame (nullptr for creatives made of frames).
    std::shared_ptr<ImageTexture> VideoTexture;

    // The close button is up: an interstitial after its wait, a rewarded ad once rewarded.
    bool CloseButtonShown() const { return Format == AdFormat::Interstitial ? Elapsed >= CloseAfter : RewardGranted; }
    // Seconds left on a rewarded ad's countdown (0 once rewarded).
    float SecondsLeft() const { return RewardGranted ? 0 : std::max(0.0f, RewardAfter - Elapsed); }
    float Progress() const { return RewardAfter > 0 ? std::min(1.0f, Elapsed / RewardAfter) : 1.0f; }
};

class AdClient : public SceneSystem {
public:
    // Adds the client to the scene with the provider the settings name. Throws std::runtime_error
    // when no provider has that name.
    static AdClient& Install(Scene& scene, AdSettings settings);
    // With a provider made by the caller (tests, or a provider not registered by name).
    static AdClient& Install(Scene& scene, AdSettings settings, std::unique_ptr<AdProvider> provider);

    AdClient(Scene& scene, AdSettings settings, std::unique_ptr<AdProvider> provider);
    ~AdClient() override;

    // Start-up: the key first, then Initialise; the initialised event follows.
    AdEvent<const SdkConfiguration&> Initialised;
    void SetSdkKey(std::string_view key);
    void Initialise();
    bool IsInitialised() const { return _initialised; }
    // Consent can change while the game runs; later requests carry the new answer.
    void SetPersonalised(bool personalised) { _settings.Personalised = personalised; }
    // Ends the hold of AdSettings::HoldRequests, starting the provider if Initialise was asked for.
    void AllowRequests();
    bool RequestsHeld() const { return _settings.HoldRequests; }

    AdFormatEvents InterstitialEvents;
    AdFormatEvents RewardedEvents;

    void LoadInterstitial(std::string_view adUnitId) { Load(AdFormat::Interstitial, adUnitId); }
    bool IsInterstitialReady(std::string_view adUnitId) const { return IsReady(AdFormat::Interstitial, adUnitId); }
    void ShowInterstitial(std::string_view adUnitId) { Show(AdFormat::Interstitial, adUnitId); }
    void LoadRewardedAd(std::string_view adUnitId) { Load(AdFormat::Rewarded, adUnitId); }
    bool IsRewardedAdReady(std::string_view adUnitId) const { return IsReady(AdFormat::Rewarded, adUnitId); }
    void ShowRewardedAd(std::string_view adUnitId) { Show(AdFormat::Rewarded, adUnitId); }

    void Load(AdFormat format, std::string_view adUnitId);
    bool IsReady(AdFormat format, std::string_view adUnitId) const;
    void Show(AdFormat format, std::string_view adUnitId);

    // The ad on screen, or nullptr.
    const AdShowing* Showing() const { return _showing.get(); }
    // What the player (or the autoplay bot) does on the overlay. Each is ignored when it does not
    // apply (no ad up, no close button yet, no question asked).
    void PressClose();                     // the close button (a rewarded ad before its reward asks first)
    void AnswerCloseQuestion(bool close);  // yes: close without the reward; no: keep watching
    void PressCreative();                  // a click on the picture: raises clicked, opens nothing

    // Sees every load request and raised event (main thread).
    void SetLogger(std::function<void(const AdLogEntry&)> logger) { _logger = std::move(logger); }
    const AdSettings& Settings() const { return _settings; }
    std::string_view ProviderName() const { return _provider->Name(); }
    // Bounded wait until the worker has nothing queued or running (tests; never in the frame loop).
    bool WaitUntilIdle(double seconds);

    // Delivers due events, then advances the ad on screen by the frame's real time.
    void BeginFrame() override;

private:
    struct Pending;
    struct Slot;
    class Worker;

    Scene& _scene;
    AdSettings _settings;
    std::unique_ptr<AdProvider> _provider;
    std::unique_ptr<Worker> _worker;
    std::string _sdkKey;
    bool _initialiseAsked = false;
    bool _initialised = false;
    long long _initialiseDue = 0;
    long long _frame = 0;
    uint64_t _requests = 0;
    std::mt19937_64 _faults;
    std::vector<Slot> _slots;
    std::vector<Pending> _pending;     // main-thread events and worker results not yet due
    std::vector<Pending> _delivering;  // the ones this BeginFrame raises
    std::unique_ptr<AdShowing> _showing;
    std::unique_ptr<AdOverlay> _overlay;
    float _resumeScale = 1;
    std::function<void(const AdLogEntry&)> _logger;

    Slot* FindSlot(AdFormat format, std::string_view adUnitId);
    const Slot* FindSlot(AdFormat format, std::string_view adUnitId) const;
    void Post(Pending&& event);
    // An event of the ad on screen: its format, unit and details.
    static Pending ShowEvent(AdLogEntry::Kind kind, const AdShowing& showing);
    void PostError(int kind, AdFormat format, std::string_view unit, int code, std::string_view message);
    void Deliver(Pending& event);
    void Record(AdLogEntry::Kind kind, AdFormat format, std::string_view unit);
    void StartProvider();
    void TakeWorkerResults(bool waitForDue);
    void CloseShowing();
    const AdFormatEvents& EventsOf(AdFormat format) const {
        return format == AdFormat::Rewarded ? RewardedEvents : InterstitialEvents;
    }
};

}  // namespace mf
