// Starts the advertising client for the whole game and shows interstitials between levels. When
// the client reports that it is initialised it sets up interstitials and asks the Rewarded component
// on the same object to set up rewarded ads. It keeps one interstitial loaded (failed loads retry
// after 2, 4, 8, ... 64 seconds of game time) and shows it on a completed level when at least 30
// seconds of play have passed since the last interstitial or booster.
#pragma once

#include <string>
#include <string_view>

#include "engine/scene/Component.h"

namespace mf {

class AdClient;
struct AdError;
struct AdInfo;
struct SdkConfiguration;

class Interstitial : public Component {
    MF_TYPE(Interstitial)
public:
    // The interstitial ad unit (a build setting).
    std::string adUnitId;
    int retryAttempt = 0;

    Interstitial();

    void InitializeInterstitialAds();
    void LoadInterstitial();
    void OnLevelCompleted(int value);
    void RestartTimer();

    void OnStart() override;

private:
    void OnSdkInitialized(const SdkConfiguration& configuration);
    void OnInterstitialLoadedEvent(std::string_view adUnitId, const AdInfo& adInfo);
    void OnInterstitialLoadFailedEvent(std::string_view adUnitId, const AdError& errorInfo);
    void OnInterstitialDisplayedEvent(std::string_view adUnitId, const AdInfo& adInfo);
    void OnInterstitialAdFailedToDisplayEvent(std::string_view adUnitId, const AdError& errorInfo,
                                              const AdInfo& adInfo);
    void OnInterstitialClickedEvent(std::string_view adUnitId, const AdInfo& adInfo);
    void OnInterstitialHiddenEvent(std::string_view adUnitId, const AdInfo& adInfo);
    AdClient* Ads() const;
};

}  // namespace mf
