// Keeps one rewarded ad loaded through the advertising client: it loads when ads are set up,
// reloads after every shown ad and after a failed display, and retries failed loads after 2, 4, 8,
// ... 64 seconds of game time. It grants nothing itself; the booster panel listens for the reward.
#pragma once

#include <string>
#include <string_view>

#include "engine/scene/Component.h"

namespace mf {

class AdClient;
struct AdError;
struct AdInfo;
struct AdReward;

class Rewarded : public Component {
    MF_TYPE(Rewarded)
public:
    // The rewarded ad unit, one for the whole program (a build setting); the booster panel uses it too.
    static const std::string adUnitId;
    int retryAttempt = 0;

    // Called once, by Interstitial, when the client is initialised.
    void InitializeRewardedAds();
    void LoadRewardedAd();

private:
    void OnRewardedAdLoadedEvent(std::string_view adUnitId, const AdInfo& adInfo);
    void OnRewardedAdLoadFailedEvent(std::string_view adUnitId, const AdError& errorInfo);
    void OnRewardedAdDisplayedEvent(std::string_view adUnitId, const AdInfo& adInfo);
    void OnRewardedAdFailedToDisplayEvent(std::string_view adUnitId, const AdError& errorInfo, const AdInfo& adInfo);
    void OnRewardedAdClickedEvent(std::string_view adUnitId, const AdInfo& adInfo);
    void OnRewardedAdHiddenEvent(std::string_view adUnitId, const AdInfo& adInfo);
    void OnRewardedAdReceivedRewardEvent(std::string_view adUnitId, const AdReward& reward, const AdInfo& adInfo);
    void OnRewardedAdRevenuePaidEvent(std::string_view adUnitId, const AdInfo& adInfo);
    AdClient* Ads() const;
};

// The delay before retrying after `retryAttempt` consecutive failed loads: 2^min(6, retryAttempt)
// seconds, computed in double precision and handed over in single precision.
float AdRetryDelay(int retryAttempt);

}  // namespace mf
