/*
 * Drives one interstitial through a cycle of load, show and load again. OnStart initialises the
 * client, whose Initialised event leads to the ad subscriptions and the first load. From then on
 * the client's events keep the cycle going: a failed load schedules a retry, while a closed ad or
 * a failed display requests the next one. OnLevelCompleted only shows what is already loaded.
 */
#include "game/services/Interstitial.h"

#include "engine/scene/SceneObject.h"
#include "engine/sdk/AdBuildSettings.h"
#include "engine/sdk/AdClient.h"
#include "game/level/LevelManager.h"
#include "game/services/Rewarded.h"

namespace mf {

Interstitial::Interstitial() : adUnitId(ad_build::INTERSTITIAL_UNIT) {}

AdClient* Interstitial::Ads() const { return GetScene().Systems().Find<AdClient>(); }

void Interstitial::OnStart() {
    // Without a client the game plays without ads.
    AdClient* ads = Ads();
    if (!ads) return;
    auto self = WeakSelf();
    // Subscribed before Initialise is called, so the event cannot fire unheard. The lambda holds a
    // bare `this`, which is why the weak reference goes along with it.
    ads->Initialised.Subscribe([this](const SdkConfiguration& c) { OnSdkInitialized(c); }, self);
    ads->SetSdkKey(ad_build::SDK_KEY);
    ads->Initialise();
}

void Interstitial::OnSdkInitialized(const SdkConfiguration&) {
    InitializeInterstitialAds();
    // Rewarded ads are set up from here because they too have to wait for the initialised client.
    if (Rewarded* rewarded = GetObject().FindComponent<Rewarded>()) rewarded->InitializeRewardedAds();
}

void Interstitial::InitializeInterstitialAds() {
    AdClient* ads = Ads();
    if (!ads) return;
    AdFormatEvents& e = ads->InterstitialEvents;
    auto self = WeakSelf();
    e.Loaded.Subscribe([this](std::string_view u, const AdInfo& i) { OnInterstitialLoadedEvent(u, i); }, self);
    e.LoadFailed.Subscribe([this](std::string_view u, const AdError& r) { OnInterstitialLoadFailedEvent(u, r); }, self);
    e.Displayed.Subscribe([this](std::string_view u, const AdInfo& i) { OnInterstitialDisplayedEvent(u, i); }, self);
    e.Clicked.Subscribe([this](std::string_view u, const AdInfo& i) { OnInterstitialClickedEvent(u, i); }, self);
    e.Hidden.Subscribe([this](std::string_view u, const AdInfo& i) { OnInterstitialHiddenEvent(u, i); }, self);
    e.DisplayFailed.Subscribe([this](std::string_view u, const AdError& r,
                                     const AdInfo& i) { OnInterstitialAdFailedToDisplayEvent(u, r, i); },
                              self);
    // The first load comes after the subscriptions, so its result reaches the handlers above.
    LoadInterstitial();
}

void Interstitial::LoadInterstitial() {
    if (AdClient* ads = Ads()) ads->LoadInterstitial(adUnitId);
}

void Interstitial::OnLevelCompleted(int) {
    AdClient* ads = Ads();
    LevelManager* level = LevelManager::Instance();
    if (!ads || !level) return;
    // An ad that is not ready is skipped, not waited for; the next completed level gets another
    // chance.
    if (!ads->IsInterstitialReady(adUnitId)) return;
    // The completion that hands out the free booster shows no interstitial.
    if (level->IsFirstBooster && level->CurrentFieldIndex == 2) return;
    // Exactly 30 still shows nothing. The timer is not reset here but when the ad is closed.
    if (!(level->LevelTimer > 30)) return;
    ads->ShowInterstitial(adUnitId);
}

void Interstitial::RestartTimer() {
    if (LevelManager* level = LevelManager::Instance()) level->LevelTimer = 0;
}

void Interstitial::OnInterstitialLoadedEvent(std::string_view, const AdInfo&) { retryAttempt = 0; }

void Interstitial::OnInterstitialLoadFailedEvent(std::string_view, const AdError&) {
    // Counted up before the delay is worked out, so the first failure passes 1; a successful load
    // sets the count back to 0.
    ++retryAttempt;
    // The method is named by a string, so renaming LoadInterstitial means changing it here as
    // well.
    CallDelayed("LoadInterstitial", AdRetryDelay(retryAttempt));
}

void Interstitial::OnInterstitialDisplayedEvent(std::string_view, const AdInfo&) {}

void Interstitial::OnInterstitialAdFailedToDisplayEvent(std::string_view, const AdError&, const AdInfo&) {
    // The timer keeps its value, since no ad was seen, so the next completed level may try again.
    LoadInterstitial();
}

void Interstitial::OnInterstitialClickedEvent(std::string_view, const AdInfo&) {}

void Interstitial::OnInterstitialHiddenEvent(std::string_view, const AdInfo&) {
    // The ad just shown is used up, so its replacement is requested straight away to have time to
    // load during the next level.
    LoadInterstitial();
    RestartTimer();
}

MF_REFLECT(Interstitial) {
    MF_METHOD(InitializeInterstitialAds);
    MF_METHOD(LoadInterstitial);
    MF_METHOD(OnLevelCompleted);
    MF_METHOD(RestartTimer);
}

}  // namespace mf
