// The interface an ad network plugs into the advertising client with. The client owns the threads,
// the event delivery and the overlay; a provider only finds and prepares creatives.
//
// Who calls what, and on which thread:
// - Initialise and Load run on the client's loading worker, one call at a time (never two at once,
//   never on the main thread). They may block: read files, talk HTTP, decode video. Where there are
//   no threads (the browser) Initialise and Load run on the main thread when they are asked for, so
//   they must not wait; a provider that must (one on the network) gives a load the client polls
//   each frame instead (StartLoad), one at a time, in order with the other jobs. Whatever they
//   return is put on the client's thread-safe result queue; the client drains that queue on the main
//   thread at one fixed point of the frame, AdClient::BeginFrame (after time advances, before the
//   start phase and the updates), and only there raises the game's events. A provider never raises
//   an event itself and never touches the scene.
// - Showing is driven by the client: when the game asks to show a ready unit, the client takes the
//   creative the provider loaded and presents its image frames in its own full-screen overlay (the
//   same for every provider), runs the close button and the reward countdown, and raises displayed,
//   clicked, reward received and hidden. The provider is told about each step through
//   OnShowProgress on the main thread (for impression and click tracking); it must not block there,
//   and hands slow work (a tracking request) to the worker with AdWorker::Post.
// - The player's consent travels in every request (AdLoadRequest::personalised); a provider that
//   can personalise must not do so unless it is true.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/sdk/AdTypes.h"

namespace mf {

// One picture of a creative: 8-bit RGBA, bottom row first (the order ImageTexture uses).
struct AdImage {
    int Width = 0;
    int Height = 0;
    std::vector<uint8_t> Rgba;
    // How long this frame stays up before the next one, in seconds; ignored for a single frame.
    float Seconds = 0;
};

class ImageTexture;

// The picture of a video creative, made while it shows: the client starts it when the ad opens,
// has it write the frame due at each moment into one texture it keeps for the showing, and stops
// it when the ad closes. Decoding runs on the source's own thread; these calls never block.
class AdVideoSource {
public:
    virtual ~AdVideoSource() = default;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual void Begin() = 0;
    virtual void End() = 0;
    // Main thread, each frame: writes the frame due at `Seconds` into `texture` (Width x Height);
    // true when the texture changed.
    virtual bool Present(double seconds, ImageTexture& texture) = 0;
    // Bounded wait until the frame due at `Seconds` is ready (screenshots and tests only).
    virtual bool WaitForFrame(double seconds, int timeoutMs) = 0;
    // Where the showing stands `frameSeconds` after it stood at `Seconds`: the frame clock for a video
    // the game decodes; a video the browser plays runs by its own clock, which the showing follows.
    virtual float Clock(float seconds, float frameSeconds) const { return seconds + frameSeconds; }
};

// A loaded ad, ready to be shown. Made on the worker by a provider's Load; owned by the client
// from then on, and handed back to the provider (const) in OnShowProgress.
struct AdCreative {
    std::string Id;
    // Where a click would lead. The client never opens it; it only reports the click.
    std::string ClickUrl;
    // The picture: one frame for a still card, several for an animation or a decoded video. The
    // overlay fits it into the screen keeping its proportions; pictures in two orientations may be
    // given, and the overlay takes the one whose shape is closer to the screen's.
    std::vector<AdImage> Frames;
    std::vector<AdImage> PortraitFrames;  // optional
    // A video instead of frames: the client shows it in AdShowing::videoTexture.
    std::shared_ptr<AdVideoSource> Video;
    bool Loop = true;                              // after the last frame, start again (else hold the last)
    double Revenue = 0;                            // for the revenue-paid event
    std::string Currency = "USD";                  // of `revenue` (ISO 4217)
    AdReward Reward{FixedText<23>("booster"), 1};  // rewarded ads only
    // Overrides of the overlay's timing; below zero keeps the client's defaults (interstitial close
    // button after 5 s, rewarded reward after 15 s).
    float CloseAfterSeconds = -1;
    float RewardAfterSeconds = -1;
    // Provider-private data kept with the creative (tracking addresses and the like).
    std::shared_ptr<void> ProviderData;
};

struct AdLoadRequest {
    AdFormat Format = AdFormat::Interstitial;
    AdUnitText AdUnitId;
    // The player agreed to personalised ads ("AdsConsent" answered yes).
    bool Personalised = false;
    // Counts every load the client has handed out, from 1.
    uint64_t RequestNumber = 0;
};

// What a provider is given once, before its first load.
struct AdProviderSetup {
    // The account key, in full. A provider may send it to its own server; it must never log it
    // (MaskSdkKey gives the shape logs may show).
    std::string SdkKey;
    // The game's assets folder, for providers that ship creatives with the game.
    std::filesystem::path AssetsFolder;
    bool Personalised = false;
};

// A load the client advances each frame (platforms without threads): AdProvider::StartLoad.
class AdLoadTask {
public:
    enum class State { Running, Loaded, Failed };
    virtual ~AdLoadTask() = default;
    // Main thread, once a frame: does what can be done now and returns at once. Loaded (with `creative`
    // filled) or Failed (with `error`) ends the load; Running asks for another call next frame.
    virtual State Poll(AdCreative& creative, AdError& error) = 0;
};

// Steps of a showing, in the order they happen.
enum class AdShowStep { Displayed, Clicked, RewardGranted, Closed };

// Runs a task on the client's worker, after the loads queued before it.
class AdWorker {
public:
    virtual ~AdWorker() = default;
    virtual void Post(std::function<void()> task) = 0;
};

class AdProvider {
public:
    virtual ~AdProvider() = default;

    // A short name for logs and the configuration record ("house", "vast").
    virtual std::string_view Name() const = 0;

    // Worker thread, once, before any Load. False (with `error` filled) when the provider cannot
    // work at all; the client then reports every later load as failed with that error.
    virtual bool Initialise(const AdProviderSetup& setup, AdWorker& worker, AdError& error) = 0;

    // Worker thread. Finds and prepares one creative for the request: true with `Creative` filled,
    // or false with `error` filled. Must return (time out) on its own; the client waits for it.
    virtual bool Load(const AdLoadRequest& request, AdCreative& creative, AdError& error) = 0;
    // Main thread, where there are no threads: the same load as a task the client polls, or nullptr
    // when Load itself never waits (the client then calls Load in place).
    virtual std::unique_ptr<AdLoadTask> StartLoad(const AdLoadRequest& /*request*/) { return nullptr; }

    // Main thread, while the client shows one of this provider's creatives. Must not block.
    virtual void OnShowProgress(const AdCreative& /*creative*/, AdFormat /*format*/, AdShowStep /*step*/) {}
    // Main thread, every frame while one of this provider's creatives shows, after the client has
    // advanced it: `Elapsed` real seconds since it was displayed. Must not block.
    virtual void OnShowTime(const AdCreative& /*creative*/, AdFormat /*format*/, float /*elapsed*/) {}
    // Main thread, at the start of every frame (before the due events are raised): where there are no
    // threads, the time to move the provider's own requests on (tracking). Must not block.
    virtual void OnFrame() {}

    // Main thread, when the game quits, before the client waits for its worker: whatever a Load is
    // waiting for must end now. Must not block; what must still go out (tracking) is the provider's to
    // send, within a bounded time, when it is destroyed.
    virtual void Stop() {}
};

// Makes the provider the settings name ("house"); nullptr for any other name. Other providers (the
// ad server's) are made by whoever sets the client up and handed to AdClient::Install.
std::unique_ptr<AdProvider> MakeAdProvider(std::string_view name);

}  // namespace mf
