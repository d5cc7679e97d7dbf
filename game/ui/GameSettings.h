// The player's choices, kept in the integer store and applied the moment they change: sound on or
// off and its volume, the frame-rate label, and the two privacy choices (personalised ads, sharing
// anonymous statistics). Until the player has answered the privacy question its keys are absent,
// which the ad and statistics code read as "no personalised ads, no statistics".
//
// Keys: "SoundOn" (1/0, default 1), "Volume" (0..100, default 80), "ShowFps" (1/0, default 0),
// "AdsConsent" and "StatsConsent" (1/0, absent until answered; any other value counts as unanswered).
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace mf {

class Prefs;
class SceneObject;

class GameSettings : public Component {
    MF_TYPE(GameSettings)
public:
    static constexpr const char* KEY_SOUND_ON = "SoundOn";
    static constexpr const char* KEY_VOLUME = "Volume";
    static constexpr const char* KEY_SHOW_FPS = "ShowFps";
    static constexpr const char* KEY_ADS_CONSENT = "AdsConsent";
    static constexpr const char* KEY_STATS_CONSENT = "StatsConsent";
    static constexpr int DEFAULT_VOLUME = 80;
    static constexpr int VOLUME_STEP = 10;

    bool SoundOn() const { return _soundOn; }
    int Volume() const { return _volume; }
    bool ShowFps() const { return _showFps; }
    bool PrivacyAnswered() const { return _adsConsent >= 0 && _statsConsent >= 0; }
    // False until answered.
    bool AdsConsent() const { return _adsConsent == 1; }
    bool StatsConsent() const { return _statsConsent == 1; }

    void SetSoundOn(bool on);
    // Clamped to 0..100.
    void SetVolume(int volume);
    void SetShowFps(bool show);
    void SetAdsConsent(bool personalised);
    void SetStatsConsent(bool share);
    void AnswerPrivacy(bool personalisedAds, bool shareStatistics);
    // An answer for this run only, stored nowhere (a bot's run answers for itself, never for the
    // player): the question is not asked, and the next run reads the store again.
    void AnswerPrivacyForRun(bool personalisedAds, bool shareStatistics);

    // Writes the values a new game starts from (level 0, no stars or vegetables, the free booster
    // still to come) and restarts the run on them. The player's settings stay as they are.
    void ResetProgress();

    // Reads every setting from the store (the defaults where a key is absent) and applies them.
    void Load();
    // Puts the settings into effect: the scene's sound volume and the HUD's frame-rate label.
    void Apply();

    void OnCreate() override;

private:
    Prefs* Store() const;
    // Lets the ad network be asked for ads, now that the privacy question has its answer.
    void AllowAdRequests();
    void Write(const char* key, int value);

    bool _soundOn = true;
    int _volume = DEFAULT_VOLUME;
    bool _showFps = false;
    int _adsConsent = -1;  // -1: not answered yet
    int _statsConsent = -1;
};

}  // namespace mf
