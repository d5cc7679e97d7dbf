/*
 * Drives the rewarded ad through the client's events. InitializeRewardedAds subscribes the
 * handlers and asks for the first ad; after that the events keep the cycle going. A hidden ad or a
 * failed display asks for the next one at once, while a failed load waits for AdRetryDelay first.
 * The shared state is retryAttempt, which counts failures since the last successful load.
 */
#include "game/services/Rewarded.h"

#include <algorithm>
#include <cmath>

#include "engine/sdk/AdBuildSettings.h"
#include "engine/sdk/AdClient.h"

namespace mf {

const std::string Rewarded::adUnitId = ad_build::REWARDED_UNIT;

float AdRetryDelay(int retryAttempt) {
    // The cap holds the delay at 64 seconds: attempt 3 gives 8, attempt 6 gives 64, and attempt 20
    // still gives 64.
    const int n = std::min(6, retryAttempt);
    return static_cast<float>(std::pow(2.0, static_cast<double>(n)));
}

AdClient* Rewarded::Ads() const { return GetScene().Systems().Find<AdClient>(); }

void Rewarded::InitializeRewardedAds() {
    AdClient* ads = Ads();
    if (!ads) return;
    AdFormatEvents& e = ads->RewardedEvents;
    // The handlers capture a bare `this`, so each subscription is also given a weak handle to this
    // component.
    auto self = WeakSelf();
    e.Loaded.Subscribe([this](std::string_view u, const AdInfo& i) { OnRewardedAdLoadedEvent(u, i); }, self);
    e.LoadFailed.Subscribe([this](std::string_view u, const AdError& r) { OnRewardedAdLoadFailedEvent(u, r); }, self);
    e.Displayed.Subscribe([this](std::string_view u, const AdInfo& i) { OnRewardedAdDisplayedEvent(u, i); }, self);
    e.Clicked.Subscribe([this](std::string_view u, const AdInfo& i) { OnRewardedAdClickedEvent(u, i); }, self);
    e.RevenuePaid.Subscribe([this](std::string_view u, const AdInfo& i) { OnRewardedAdRevenuePaidEvent(u, i); }, self);
    e.Hidden.Subscribe([this](std::string_view u, const AdInfo& i) { OnRewardedAdHiddenEvent(u, i); }, self);
    e.DisplayFailed.Subscribe(
        [this](std::string_view u, const AdError& r, const AdInfo& i) { OnRewardedAdFailedToDisplayEvent(u, r, i); },
        self);
    e.RewardReceived.Subscribe(
        [this](std::string_view u, const AdReward& r, const AdInfo& i) { OnRewardedAdReceivedRewardEvent(u, r, i); },
        self);
    // Asked for after the subscriptions, so that the outcome of this first load reaches the
    // handlers.
    LoadRewardedAd();
}

void Rewarded::LoadRewardedAd() {
    if (AdClient* ads = Ads()) ads->LoadRewardedAd(adUnitId);
}

void Rewarded::OnRewardedAdLoadedEvent(std::string_view, const AdInfo&) { retryAttempt = 0; }

void Rewarded::OnRewardedAdLoadFailedEvent(std::string_view, const AdError&) {
    // Counted before the delay is worked out, so the first failure waits 2 seconds, not 1.
    ++retryAttempt;
    // The method is named by a string that matches its entry in MF_REFLECT below; rename both
    // together.
    CallDelayed("LoadRewardedAd", AdRetryDelay(retryAttempt));
}

void Rewarded::OnRewardedAdDisplayedEvent(std::string_view, const AdInfo&) {}

void Rewarded::OnRewardedAdFailedToDisplayEvent(std::string_view, const AdError&, const AdInfo&) { LoadRewardedAd(); }

void Rewarded::OnRewardedAdClickedEvent(std::string_view, const AdInfo&) {}

void Rewarded::OnRewardedAdHiddenEvent(std::string_view, const AdInfo&) { LoadRewardedAd(); }

void Rewarded::OnRewardedAdReceivedRewardEvent(std::string_view, const AdReward&, const AdInfo&) {}

void Rewarded::OnRewardedAdRevenuePaidEvent(std::string_view, const AdInfo&) {}

MF_REFLECT(Rewarded) {
    MF_METHOD(InitializeRewardedAds);
    MF_METHOD(LoadRewardedAd);
}

}  // namespace mf
