#include "engine/sdk/vast/VastAdProvider.h"

#include <SDL.h>

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/render/Texture.h"
#include "engine/sdk/vast/VastAdSession.h"
#include "engine/sdk/vast/VideoDecoder.h"

namespace mf {

namespace {

constexpr float INTERSTITIAL_CLOSE_SECONDS = 5;

// What the provider keeps with a loaded creative: the ad and, once it shows, its session.
struct VastShowState {
    VastLoadedAd ad;
    VastMacroValues macros;
    std::unique_ptr<VastAdSession> session;
};

// The picture of a video creative: the decoder starts when the ad opens and the overlay pulls the
// frame due at each moment into its texture.
class VastVideoSource : public AdVideoSource {
public:
    explicit VastVideoSource(std::shared_ptr<VideoDecoder> decoder) : _decoder(std::move(decoder)) {}
    ~VastVideoSource() override { _decoder->Stop(); }
    int Width() const override { return _decoder->Width(); }
    int Height() const override { return _decoder->Height(); }
    void Begin() override { _decoder->Start(); }
    void End() override { _decoder->Stop(); }
    bool Present(double seconds, Texture2D& texture) override { return _decoder->Present(seconds, texture); }
    bool WaitForFrame(double seconds, int timeoutMs) override { return _decoder->WaitForFrame(seconds, timeoutMs); }

private:
    std::shared_ptr<VideoDecoder> _decoder;
};

AdError MakeError(int code, const std::string& message) {
    AdError error;
    error.code = code;
    error.message.Set(message);
    return error;
}

void OpenInBrowser(const std::string& url) {
    if (SDL_OpenURL(url.c_str()) != 0) Log().warn("ads: cannot open {}: {}", url, SDL_GetError());
}

}  // namespace

VastAdProvider::VastAdProvider(VastProviderSettings settings) : _settings(std::move(settings)) {
    if (!_settings.openUrl) _settings.openUrl = OpenInBrowser;
}

VastAdProvider::~VastAdProvider() = default;

std::string VastAdProvider::TagUrl(const std::string& adServer, std::string_view adUnitId) {
    std::string url = adServer;
    const std::string unit = PercentEncode(adUnitId);
    for (size_t at = url.find("{unit}"); at != std::string::npos; at = url.find("{unit}", at + unit.size())) {
        url.replace(at, 6, unit);
    }
    return url;
}

bool VastAdProvider::Initialise(const AdProviderSetup&, AdWorker&, AdError& error) {
    if (!IsWebUrl(_settings.adServer)) {
        error = MakeError(AdError::NOT_INITIALISED, "the ad server must be an http:// or https:// URL");
        return false;
    }
    _pinger = std::make_unique<VastPinger>(_settings.ping);
    return true;
}

bool VastAdProvider::Load(const AdLoadRequest& request, AdCreative& creative, AdError& error) {
    VastMacroValues macros;
    macros.limitAdTracking = !request.personalised;
    macros.gdprConsent = _settings.gdprConsent;
    VastLoadOutcome outcome =
        LoadVastAd(TagUrl(_settings.adServer, request.adUnitId.View()), _settings.load, macros, *_pinger);
    if (!outcome.loaded) {
        int code = outcome.error == VastError::None ? AdError::NO_FILL
                   : outcome.error == VastError::WrapperTimeout || outcome.error == VastError::Undefined ||
                           outcome.error == VastError::MediaTimeout || outcome.error == VastError::FileNotFound
                       ? AdError::NETWORK
                       : AdError::BAD_CREATIVE;
        std::string message =
            outcome.error == VastError::None
                ? "no ad: " + outcome.message
                : "VAST error " + std::to_string(static_cast<int>(outcome.error)) + ": " + outcome.message;
        error = MakeError(code, message);
        return false;
    }
    auto state = std::make_shared<VastShowState>();
    state->ad = std::move(outcome.ad);
    state->macros = macros;
    const VastLoadedAd& ad = state->ad;
    creative.id = ad.ad.id;
    creative.clickUrl = IsWebUrl(ad.creative.clickThrough) ? ad.creative.clickThrough : std::string();
    if (ad.video) {
        creative.video = std::make_shared<VastVideoSource>(ad.video);
    } else {
        AdImage image;
        image.width = ad.width;
        image.height = ad.height;
        image.rgba = ad.rgba;
        creative.frames.push_back(std::move(image));
    }
    creative.loop = false;
    // Prices are per thousand displays (CPM) unless the ad says otherwise.
    const VastPricing& price = ad.ad.pricing;
    if (!price.currency.empty()) {
        creative.revenue =
            price.model.empty() || price.model == "CPM" || price.model == "cpm" ? price.value / 1000.0 : price.value;
        creative.currency = price.currency;
    }
    // Interstitials can be closed after the skip offset when the ad has one, else after the usual
    // 5 s; an ad shorter than that can be closed once it has run. Rewarded ads reward at the end.
    if (request.format == AdFormat::Interstitial) {
        if (ad.ad.skipOffset >= 0) {
            creative.closeAfterSeconds = std::min(ad.ad.skipOffset, ad.seconds);
        } else if (ad.seconds < INTERSTITIAL_CLOSE_SECONDS) {
            creative.closeAfterSeconds = ad.seconds;
        }
    }
    if (request.format == AdFormat::Rewarded) creative.rewardAfterSeconds = ad.seconds;
    creative.providerData = state;
    return true;
}

void VastAdProvider::OnShowProgress(const AdCreative& creative, AdFormat, AdShowStep step) {
    auto* state = static_cast<VastShowState*>(creative.providerData.get());
    if (!state) return;
    switch (step) {
        case AdShowStep::Displayed:
            state->session = std::make_unique<VastAdSession>(state->ad, state->macros, *_pinger, _settings.openUrl);
            state->session->Displayed();
            break;
        case AdShowStep::Clicked:
            if (state->session) state->session->Clicked();
            break;
        case AdShowStep::RewardGranted: break;
        case AdShowStep::Closed:
            if (state->session) state->session->Closed();
            break;
    }
}

void VastAdProvider::OnShowTime(const AdCreative& creative, AdFormat, float elapsed) {
    auto* state = static_cast<VastShowState*>(creative.providerData.get());
    if (state && state->session) state->session->Advance(elapsed);
}

}  // namespace mf
