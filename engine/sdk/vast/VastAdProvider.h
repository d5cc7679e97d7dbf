// The ad-server provider of the advertising client: ads come from an ad server speaking VAST over
// HTTP(S). The ad tag URL is a setting; "{unit}" in it is replaced by the ad unit id, so one server
// can serve both formats. Loads run on the client's worker (documents, wrappers, the media file,
// decoding), or where there are no threads as tasks the client polls each frame; pings run on the
// provider's own thread, or go out as the frame loop polls them; showing is the client's overlay, told where it
// stands each frame so the quartiles follow the playback clock. At quit a load under way is cancelled,
// and the pings still queued get the quit budget (2 s) to go out; what is left then is dropped, with a
// warning saying how many.
//
// Consent: without the player's agreement to personalised ads, [LIMITADTRACKING] is 1 and nothing
// that identifies the player goes out; the request is still made (the server can pick a contextual
// ad). The game never sends an identifier of the player or the device in either case.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "engine/sdk/AdProvider.h"
#include "engine/sdk/vast/VastAdLoader.h"
#include "engine/sdk/vast/VastPinger.h"

namespace mf {

struct VastProviderSettings {
    std::string AdServer;  // the ad tag URL; "{unit}" stands for the ad unit id
    VastLoadSettings Load;
    VastPingSettings Ping;
    std::string GdprConsent;  // the consent string for [GDPRCONSENT], when the game has one
    // At quit, how long tracking pings still queued may take to go out (the analytics sender's budget).
    std::chrono::milliseconds QuitBudget{2000};
    // Opens a click-through page; empty: the system browser. Only ever given http(s) URLs.
    std::function<void(const std::string&)> OpenUrl;
};

class VastAdProvider : public AdProvider {
public:
    explicit VastAdProvider(VastProviderSettings settings);
    ~VastAdProvider() override;

    std::string_view Name() const override { return "vast"; }
    bool Initialise(const AdProviderSetup& setup, AdWorker& worker, AdError& error) override;
    bool Load(const AdLoadRequest& request, AdCreative& creative, AdError& error) override;
    void OnShowProgress(const AdCreative& creative, AdFormat format, AdShowStep step) override;
    void OnShowTime(const AdCreative& creative, AdFormat format, float elapsed) override;
    void OnFrame() override;
    std::unique_ptr<AdLoadTask> StartLoad(const AdLoadRequest& request) override;
    void Stop() override { _cancel = true; }

    // Tests wait on it for the pings to reach the server.
    VastPinger& Pinger() { return *_pinger; }

    // The tag for one ad unit: "{unit}" replaced (percent-encoded).
    static std::string TagUrl(const std::string& adServer, std::string_view adUnitId);

private:
    class LoadTask;
    VastMacroValues MacrosFor(const AdLoadRequest& request) const;
    // Makes the creative of a finished load (true), or the error of a failed one.
    bool TakeOutcome(VastLoadOutcome outcome, const AdLoadRequest& request, const VastMacroValues& macros,
                     AdCreative& creative, AdError& error);

    VastProviderSettings _settings;
    std::atomic<bool> _cancel{false};  // raised at quit: loads stop waiting on the network
    std::unique_ptr<VastPinger> _pinger;
};

}  // namespace mf
