/*
 * Holds the player's settings in memory and mirrors them to the preference store. Load fills the
 * fields when the component is created; each setter changes its field, writes the key and then
 * puts the change into effect where there is something to apply. The store, audio system, ad
 * client and frame-rate label are looked up at each use and skipped when absent. Ad requests are
 * allowed only once both privacy answers are known, either from the store or from one of the
 * AnswerPrivacy calls.
 */
#include "game/ui/GameSettings.h"

#include <algorithm>

#include "engine/audio/AudioSystem.h"
#include "engine/prefs/PrefsSystem.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/sdk/AdClient.h"
#include "game/core/GameSession.h"
#include "game/core/ProgressKeys.h"
#include "game/core/StoredRange.h"
#include "game/ui/FrameRateToggle.h"

namespace mf {

namespace {

// 1 yes, 0 no; absent or any other value: not answered (as the ad and statistics code read it).
int ReadChoice(const Prefs& prefs, const char* key) {
    // Checked first so that a missing key stays apart from a stored 0, which is a real refusal.
    if (!prefs.HasKey(key)) return -1;
    const int value = prefs.GetInt(key, -1);
    return value == 0 || value == 1 ? value : -1;
}

}  // namespace

void GameSettings::OnCreate() { Load(); }

Prefs* GameSettings::Store() const {
    auto* system = GetScene().Systems().Find<PrefsSystem>();
    return system ? &system->Store() : nullptr;
}

void GameSettings::Write(const char* key, int value) {
    if (Prefs* prefs = Store()) prefs->SetInt(key, value);
}

void GameSettings::Load() {
    if (const Prefs* prefs = Store()) {
        const std::string store = prefs->Path().string();
        // Switches are held to 0..1 and the volume to 0..100; a missing key takes the fallback.
        auto stored = [&](const char* key, int fallback, int highest) {
            return BroughtIntoRange(store, key, prefs->GetInt(key, fallback), 0, highest);
        };
        _soundOn = stored(KEY_SOUND_ON, 1, 1) == 1;
        _volume = stored(KEY_VOLUME, DEFAULT_VOLUME, 100);
        _showFps = stored(KEY_SHOW_FPS, 0, 1) == 1;
        // The consents are not brought into range like the values above: forcing a stray 5 into
        // 0..1 would invent an answer the player never gave.
        _adsConsent = ReadChoice(*prefs, KEY_ADS_CONSENT);
        _statsConsent = ReadChoice(*prefs, KEY_STATS_CONSENT);
    }
    // Needs both answers; with only one of them stored, requests are not allowed here.
    if (PrivacyAnswered()) AllowAdRequests();
    // Runs without a store too, putting the fields' initial values into effect.
    Apply();
}

void GameSettings::AllowAdRequests() {
    if (AdClient* ads = GetScene().Systems().Find<AdClient>()) ads->AllowRequests();
}

void GameSettings::Apply() {
    // Muting leaves _volume alone: at 80 the master volume is 0.8, drops to 0 while the sound is
    // off, and returns to 0.8 afterwards.
    if (AudioSystem* audio = GetScene().Systems().Find<AudioSystem>())
        audio->SetMasterVolume(_soundOn ? static_cast<float>(_volume) / 100.0f : 0.0f);
    if (FrameRateToggle* frameRate = GetScene().FindFirstActive<FrameRateToggle>()) frameRate->SetShown(_showFps);
}

void GameSettings::SetSoundOn(bool on) {
    _soundOn = on;
    Write(KEY_SOUND_ON, on ? 1 : 0);
    Apply();
}

void GameSettings::SetVolume(int volume) {
    _volume = std::clamp(volume, 0, 100);
    Write(KEY_VOLUME, _volume);
    Apply();
}

void GameSettings::SetShowFps(bool show) {
    _showFps = show;
    Write(KEY_SHOW_FPS, show ? 1 : 0);
    Apply();
}

void GameSettings::SetAdsConsent(bool personalised) {
    _adsConsent = personalised ? 1 : 0;
    Write(KEY_ADS_CONSENT, _adsConsent);
    // Later ad requests carry the new answer.
    if (AdClient* ads = GetScene().Systems().Find<AdClient>()) ads->SetPersonalised(personalised);
}

void GameSettings::SetStatsConsent(bool share) {
    _statsConsent = share ? 1 : 0;
    Write(KEY_STATS_CONSENT, _statsConsent);
}

void GameSettings::AnswerPrivacy(bool personalisedAds, bool shareStatistics) {
    // The choice goes to the ad client before requests are allowed, so the first request can
    // already follow it.
    SetAdsConsent(personalisedAds);
    SetStatsConsent(shareStatistics);
    AllowAdRequests();
}

void GameSettings::AnswerPrivacyForRun(bool personalisedAds, bool shareStatistics) {
    // The fields are set directly because SetAdsConsent and SetStatsConsent would write the
    // answers to the store.
    _adsConsent = personalisedAds ? 1 : 0;
    _statsConsent = shareStatistics ? 1 : 0;
    if (AdClient* ads = GetScene().Systems().Find<AdClient>()) ads->SetPersonalised(personalisedAds);
    AllowAdRequests();
}

void GameSettings::ResetProgress() {
    // Only the keys listed in NEW_GAME are written, which is what leaves the settings untouched.
    for (const ProgressKeys::Value& v : ProgressKeys::NEW_GAME) Write(v.key, v.value);
    // The running level holds its own counters and would save them over the reset; a fresh run
    // reads the new values instead.
    if (auto* session = GetScene().Systems().Find<GameSession>()) session->restartRequested = true;
    GetScene().RequestQuit();
}

MF_REFLECT(GameSettings) { MF_METHOD(ResetProgress); }

}  // namespace mf
