/*
 * Turns finished VAST loads into creatives the ad client can show, and passes what happens during
 * a show on to the ad's session. Initialise has to succeed first, because it makes the pinger that
 * loads and sessions share. Load waits for its result while StartLoad hands out a task to poll;
 * both build their macros with MacrosFor and end in TakeOutcome. That hangs the ad and its macros
 * on the creative, where OnShowProgress and OnShowTime find them again.
 */
#include "engine/sdk/vast/VastAdProvider.h"

#include <SDL.h>

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/render/Texture.h"
#include "engine/sdk/vast/VastAdSession.h"
#include "engine/sdk/vast/VideoDecoder.h"

namespace mf {

namespace {

// What the provider keeps with a loaded creative: the ad and, once it shows, its session.
struct VastShowState {
    VastLoadedAd Ad;
    VastMacroValues Macros;
    // Null until the Displayed step, which is why the other steps and the time updates test it
    // first.
    std::unique_ptr<VastAdSession> Session;
};

// The picture of a video creative: the decoder starts when the ad opens and the overlay pulls the
// frame due at each moment into its texture.
class VastVideoSource : public AdVideoSource {
public:
    explicit VastVideoSource(std::shared_ptr<VideoDecoder> decoder) : _decoder(std::move(decoder)) {}
    // Stops the decoder even when End() was never called. After a show that did end, Stop() runs a
    // second time here, so VideoDecoder has to accept repeated calls. The ad in VastShowState
    // holds the same decoder, which can therefore outlive this object.
    ~VastVideoSource() override { _decoder->Stop(); }
    int Width() const override { return _decoder->Width(); }
    int Height() const override { return _decoder->Height(); }
    void Begin() override { _decoder->Start(); }
    void End() override { _decoder->Stop(); }
    bool Present(double seconds, ImageTexture& texture) override { return _decoder->Present(seconds, texture); }
    bool WaitForFrame(double seconds, int timeoutMs) override { return _decoder->WaitForFrame(seconds, timeoutMs); }
    float Clock(float seconds, float frameSeconds) const override { return _decoder->Clock(seconds, frameSeconds); }

private:
    std::shared_ptr<VideoDecoder> _decoder;
};

AdError MakeError(int code, const std::string& message) {
    AdError error;
    error.ErrorCode = code;
    error.Message.Set(message);
    return error;
}

void OpenInBrowser(const std::string& url) {
    if (SDL_OpenURL(url.c_str()) != 0) Log().warn("ads: cannot open {}: {}", url, SDL_GetError());
}

}  // namespace

VastAdProvider::VastAdProvider(VastProviderSettings settings) : _settings(std::move(settings)) {
    if (!_settings.OpenUrl) _settings.OpenUrl = OpenInBrowser;
    // Replaces any flag the caller put in the settings. Loads read this object's _cancel through
    // the pointer, so the provider must outlive them.
    _settings.Load.Cancel = &_cancel;
}

VastAdProvider::~VastAdProvider() {
    FinishPinger(std::move(_pinger), _settings.QuitBudget, [](int lost) {
        if (lost > 0) Log().warn("ads: {} tracking pings were not sent before quitting", lost);
    });
}

std::string VastAdProvider::TagUrl(const std::string& adServer, std::string_view adUnitId) {
    std::string url = adServer;
    const std::string unit = PercentEncode(adUnitId);
    // The search resumes behind the inserted text, so the unit id itself is never scanned: with
    // unit "gold", "u={unit}&v={unit}" becomes "u=gold&v=gold". The 6 is the length of "{unit}".
    for (size_t at = url.find("{unit}"); at != std::string::npos; at = url.find("{unit}", at + unit.size())) {
        url.replace(at, 6, unit);
    }
    return url;
}

bool VastAdProvider::Initialise(const AdProviderSetup&, AdWorker&, AdError& error) {
    // Refused before the pinger exists, so after a false return neither Load nor StartLoad may be
    // called: both dereference _pinger.
    if (!IsWebUrl(_settings.AdServer)) {
        error = MakeError(AdError::NOT_INITIALISED, "the ad server must be an http:// or https:// URL");
        return false;
    }
    ClearVastMediaFolder(VastMediaFolder(_settings.Load));
    _pinger = std::make_unique<VastPinger>(_settings.Ping);
    return true;
}

bool VastAdProvider::Load(const AdLoadRequest& request, AdCreative& creative, AdError& error) {
    const VastMacroValues macros = MacrosFor(request);
    VastLoadOutcome outcome =
        LoadVastAd(TagUrl(_settings.AdServer, request.AdUnitId.View()), _settings.Load, macros, *_pinger);
    return TakeOutcome(std::move(outcome), request, macros, creative, error);
}

// A load polled by the frame loop: the same load, a step a frame.
class VastAdProvider::LoadTask : public AdLoadTask {
public:
    // _macros is declared before _task and so is ready when the task's constructor takes it;
    // swapping the two fields would pass an unbuilt value. The request is copied because polling
    // needs it after StartLoad has returned.
    LoadTask(VastAdProvider& provider, const AdLoadRequest& request)
        : _provider(provider),
          _request(request),
          _macros(provider.MacrosFor(request)),
          _task(TagUrl(provider._settings.AdServer, request.AdUnitId.View()), provider._settings.Load, _macros,
                *provider._pinger) {}

    // The outcome is moved out on the poll that finds the load over, so the caller must stop
    // polling once it has seen Loaded or Failed.
    State Poll(AdCreative& creative, AdError& error) override {
        if (!_task.Poll()) return State::Running;
        return _provider.TakeOutcome(std::move(_task.Outcome()), _request, _macros, creative, error) ? State::Loaded
                                                                                                     : State::Failed;
    }

private:
    VastAdProvider& _provider;
    AdLoadRequest _request;
    VastMacroValues _macros;
    VastLoadTask _task;
};

std::unique_ptr<AdLoadTask> VastAdProvider::StartLoad(const AdLoadRequest& request) {
    return std::make_unique<LoadTask>(*this, request);
}

VastMacroValues VastAdProvider::MacrosFor(const AdLoadRequest& request) const {
    VastMacroValues macros;
    macros.LimitAdTracking = !request.Personalised;
    macros.GdprConsent = _settings.GdprConsent;
    return macros;
}

bool VastAdProvider::TakeOutcome(VastLoadOutcome outcome, const AdLoadRequest& request, const VastMacroValues& macros,
                                 AdCreative& creative, AdError& error) {
    if (!outcome.Loaded) {
        // Timeouts, an undefined error and a missing file count as network trouble; other errors
        // blame the creative. A media file that turns out too large, VAST's 405, thus becomes
        // BAD_CREATIVE.
        int code = outcome.Error == VastError::None ? AdError::NO_FILL
                   : outcome.Error == VastError::WrapperTimeout || outcome.Error == VastError::Undefined ||
                           outcome.Error == VastError::MediaTimeout || outcome.Error == VastError::FileNotFound
                       ? AdError::NETWORK
                       : AdError::BAD_CREATIVE;
        std::string message =
            outcome.Error == VastError::None
                ? "no ad: " + outcome.Message
                : "VAST error " + std::to_string(static_cast<int>(outcome.Error)) + ": " + outcome.Message;
        error = MakeError(code, message);
        return false;
    }
    auto state = std::make_shared<VastShowState>();
    state->Ad = std::move(outcome.Ad);
    state->Macros = macros;
    const VastLoadedAd& ad = state->Ad;
    creative.Id = ad.Ad.Id;
    // A click-through that is not http(s) is dropped, and the ad still loads without a click URL.
    creative.ClickUrl = IsWebUrl(ad.Creative.ClickThrough) ? ad.Creative.ClickThrough : std::string();
    if (ad.Video) {
        creative.Video = std::make_shared<VastVideoSource>(ad.Video);
    } else {
        AdImage image;
        image.Width = ad.Width;
        image.Height = ad.Height;
        image.Rgba = ad.Rgba;
        creative.Frames.push_back(std::move(image));
    }
    creative.Loop = false;
    // Prices are per thousand displays (CPM) unless the ad says otherwise.
    const VastPricing& price = ad.Ad.Pricing;
    // A value of 2.50 with model CPM, or with no model, gives 0.0025 per display. Without a
    // currency, neither revenue nor currency is set here.
    if (!price.Currency.empty()) {
        creative.Revenue =
            price.Model.empty() || price.Model == "CPM" || price.Model == "cpm" ? price.Value / 1000.0 : price.Value;
        creative.Currency = price.Currency;
    }
    // An ad server's interstitial closes when VAST says: a skippable video at its skip offset, anything
    // else once it has run (the 5 s close button is the house network's). Rewarded ads reward at the end.
    if (request.Format == AdFormat::Interstitial) {
        // A negative SkipOffset counts as not skippable. For a 30 s video an offset of 5 gives 5,
        // one of 40 is held to 30, and -1 gives 30.
        creative.CloseAfterSeconds =
            ad.Video && ad.Ad.SkipOffset >= 0 ? std::min(ad.Ad.SkipOffset, ad.Seconds) : ad.Seconds;
    }
    if (request.Format == AdFormat::Rewarded) creative.RewardAfterSeconds = ad.Seconds;
    creative.ProviderData = state;
    return true;
}

void VastAdProvider::OnShowProgress(const AdCreative& creative, AdFormat, AdShowStep step) {
    // The cast is unchecked, so only creatives filled by TakeOutcome may come here; one without
    // provider data is ignored.
    auto* state = static_cast<VastShowState*>(creative.ProviderData.get());
    if (!state) return;
    switch (step) {
        case AdShowStep::Displayed:
            state->Session = std::make_unique<VastAdSession>(state->Ad, state->Macros, *_pinger, _settings.OpenUrl);
            state->Session->Displayed();
            break;
        case AdShowStep::Clicked:
            if (state->Session) state->Session->Clicked();
            break;
        case AdShowStep::RewardGranted: break;
        case AdShowStep::Closed:
            if (state->Session) state->Session->Closed();
            break;
    }
}

void VastAdProvider::OnShowTime(const AdCreative& creative, AdFormat, float elapsed) {
    auto* state = static_cast<VastShowState*>(creative.ProviderData.get());
    if (state && state->Session) state->Session->Advance(elapsed);
}

void VastAdProvider::OnFrame() {
    // There is no pinger until Initialise has succeeded.
    if (_pinger) _pinger->Poll();
}

}  // namespace mf
