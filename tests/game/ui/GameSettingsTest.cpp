// The player's settings: stored under their keys, read back by the next run, applied at once, and the
// progress reset writing what a new game writes.
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>

#include "engine/prefs/PrefsSystem.h"
#include "engine/scene/SceneObject.h"
#include "game/GameTypes.h"
#include "game/core/GameSession.h"
#include "game/ui/FrameRateToggle.h"
#include "game/ui/GameSettings.h"
#include "tests/support/FieldOf.h"
#include "tests/support/LogCapture.h"
#include "tests/support/audio/AudioTestUtil.h"

namespace mf::test {
namespace {

namespace fs = std::filesystem;

// Gives each test its own save path, built from the process id and the running test's name, so
// parallel runs don't share a file. It needs a test in progress, since current_test_info() is null
// outside one. Each call wipes the folder first, so a second call in the same test returns the
// same path with the earlier save gone.
fs::path SaveFile() {
    const fs::path dir = fs::temp_directory_path() / ("mowfield-settings-" + std::to_string(::getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir / "progress.db";
}

// One run of the game as far as the settings go: the store, the audio, the settings component.
struct SettingsRun {
    // The settings component is added last because it needs the store, the audio and the wired-up
    // toggle in place. The tests read the label and the master volume without running a frame, so
    // stored choices have to be applied by the time construction ends.
    explicit SettingsRun(const fs::path& save, AudioSettings audio = {.Mute = true}) {
        RegisterGameTypes();
        prefs = &scene.Systems().Add<PrefsSystem>(std::make_unique<Prefs>(save)).Store();
        session = &scene.Systems().Add<GameSession>();
        this->audio = &AudioSystem::Install(scene, audio);
        // The HUD's frame-rate label and its switch, as the HUD sets them up.
        SceneObject* hud = scene.CreateObject("HUD");
        label = scene.CreateObject("FrameRate", hud);
        label->SetActive(false);
        auto* toggle = hud->AddComponent<FrameRateToggle>();
        FieldOf<Ref<SceneObject>>(*toggle, "_label") = label;
        settings = scene.CreateObject("Menus")->AddComponent<GameSettings>();
    }
    // The body runs before the members are destroyed, so the store owned by the scene is still
    // alive here. The commit is what lets a later run or a plain Prefs on the same path read this
    // run's choices.
    ~SettingsRun() { prefs->Commit(); }

    // Owns everything the pointers below refer to; none of them may be used after the run ends.
    Scene scene;
    Prefs* prefs = nullptr;
    GameSession* session = nullptr;
    AudioSystem* audio = nullptr;
    SceneObject* label = nullptr;
    GameSettings* settings = nullptr;
};

TEST(GameSettings, ANewInstallStartsFromTheDefaultsWithThePrivacyQuestionOpen) {
    const fs::path save = SaveFile();
    SettingsRun run(save);
    EXPECT_TRUE(run.settings->SoundOn());
    EXPECT_EQ(run.settings->Volume(), GameSettings::DEFAULT_VOLUME);
    EXPECT_FALSE(run.settings->ShowFps());
    EXPECT_FALSE(run.label->ActiveSelf());
    EXPECT_FALSE(run.settings->PrivacyAnswered());
    EXPECT_FALSE(run.settings->AdsConsent()) << "nothing personalised before an answer";
    EXPECT_FALSE(run.settings->StatsConsent()) << "no statistics before an answer";
    // Reading the settings must not write an answer: a stored 0 means the player refused, while a
    // missing key means the question is still open.
    for (const char* key : {"AdsConsent", "StatsConsent"}) EXPECT_FALSE(run.prefs->HasKey(key)) << key;
    // The volume is a percentage and the master volume a fraction, so the default of 80 reads as
    // 0.8.
    EXPECT_FLOAT_EQ(run.audio->MasterVolume(), 0.8f);
}

TEST(GameSettings, ChoicesAreStoredUnderTheirKeysAndRestoredByTheNextRun) {
    const fs::path save = SaveFile();
    {
        SettingsRun run(save);
        run.settings->SetSoundOn(false);
        run.settings->SetVolume(35);
        run.settings->SetShowFps(true);
        run.settings->AnswerPrivacy(true, false);
    }
    SettingsRun next(save);
    const struct {
        const char* key;
        int value;
    } stored[] = {{"SoundOn", 0}, {"Volume", 35}, {"ShowFps", 1}, {"AdsConsent", 1}, {"StatsConsent", 0}};
    // The fallback of -99 matches none of the expected values, so a missing key fails instead of
    // passing for a stored 0.
    for (const auto& s : stored) EXPECT_EQ(next.prefs->GetInt(s.key, -99), s.value) << s.key;
    EXPECT_FALSE(next.settings->SoundOn());
    EXPECT_EQ(next.settings->Volume(), 35);
    EXPECT_TRUE(next.settings->ShowFps());
    EXPECT_TRUE(next.settings->PrivacyAnswered());
    EXPECT_TRUE(next.settings->AdsConsent());
    EXPECT_FALSE(next.settings->StatsConsent());
    // and applied from the start
    EXPECT_TRUE(next.label->ActiveSelf());
    EXPECT_EQ(next.audio->MasterVolume(), 0.0f) << "sound off";
}

TEST(GameSettings, OutOfRangeStoredValuesAreClampedOrAskedAgain) {
    const fs::path save = SaveFile();
    {
        Prefs prefs(save);
        prefs.SetInt("Volume", 400);
        // Only this answer is invalid; the 0 below is a proper refusal. One unusable answer is
        // enough to reopen the whole question.
        prefs.SetInt("AdsConsent", 7);
        prefs.SetInt("StatsConsent", 0);
    }
    SettingsRun run(save);
    EXPECT_EQ(run.settings->Volume(), 100);
    EXPECT_FALSE(run.settings->AdsConsent()) << "an unknown answer is no answer";
    EXPECT_FALSE(run.settings->PrivacyAnswered()) << "so the question is asked again";
    run.settings->SetVolume(-5);
    EXPECT_EQ(run.settings->Volume(), 0);
}

TEST(GameSettings, SettingsOutOfRangeAreBroughtIntoRangeWithAWarning) {
    struct Case {
        const char* key;
        int stored;
        int expected;  // what the settings read
    };
    // Values go to the nearest end of the range, not through a truth test: -3 for SoundOn reads as
    // 0, although a plain conversion to bool would make it 1.
    const Case cases[] = {{"SoundOn", 7, 1},  {"SoundOn", -3, 0},   {"ShowFps", 5, 1},
                          {"ShowFps", -1, 0}, {"Volume", 150, 100}, {"Volume", -20, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + std::to_string(c.stored));
        const fs::path save = SaveFile();
        { Prefs(save).SetInt(c.key, c.stored); }
        // Capturing starts before the run is built, so a warning given during loading is caught as
        // well as one given on reading.
        LogCapture log;
        SettingsRun run(save);
        const int read = std::string(c.key) == "SoundOn"   ? run.settings->SoundOn()
                         : std::string(c.key) == "ShowFps" ? run.settings->ShowFps()
                                                           : run.settings->Volume();
        EXPECT_EQ(read, c.expected);
        const std::string text = log.Text();
        EXPECT_NE(text.find("[warning]"), std::string::npos) << text;
        EXPECT_NE(text.find("'" + std::string(c.key) + "' holds " + std::to_string(c.stored)), std::string::npos)
            << text;
    }
}

TEST(GameSettings, ResetProgressWritesTheNewGameValuesKeepsTheSettingsAndStartsOver) {
    const fs::path save = SaveFile();
    {
        Prefs prefs(save);
        prefs.SetInt("Level", 12);
        prefs.SetInt("Stars", 230);
        prefs.SetInt("Vegetables", 9);
        prefs.SetInt("IsFirstBooster", 0);
        prefs.SetInt("Version", 1003);
        prefs.SetInt("SoundOn", 0);
        prefs.SetInt("AdsConsent", 1);
    }
    {
        // The inner scope ends the run, and so commits it, before the file is opened again to
        // check the values.
        SettingsRun run(save);
        run.settings->ResetProgress();
        EXPECT_TRUE(run.session->restartRequested);
        EXPECT_TRUE(run.scene.QuitRequested());
    }
    Prefs prefs(save);
    const struct {
        const char* key;
        // IsFirstBooster goes back to 1, not 0, so the new game has its free booster again.
        // SoundOn and AdsConsent keep what was stored before the reset.
        int value;
    } expected[] = {{"Level", 0},      {"Stars", 0},   {"Vegetables", 0}, {"IsFirstBooster", 1},
                    {"Version", 1003}, {"SoundOn", 0}, {"AdsConsent", 1}};
    for (const auto& e : expected) EXPECT_EQ(prefs.GetInt(e.key, -99), e.value) << e.key;
}

class SettingsHeard : public LoopbackAudio {};

TEST_F(SettingsHeard, VolumeAndSoundOffApplyAtOnce) {
    const fs::path save = SaveFile();
    SettingsRun run(save, AudioSettings{.LoopbackForTests = true});
    ASSERT_EQ(run.audio->Backend(), AudioBackend::Loopback);
    SceneObject* o = run.scene.CreateObject("Speaker");
    auto* source = o->AddComponent<AudioSource>();
    source->PlayWhenEnabled = false;
    // Looping keeps the tone sounding through every later render, so a drop in level can only come
    // from the settings.
    source->Loop = true;
    source->Clip = Tone(440, 1.0f, 0.5f);
    source->Play();
    // Runs one frame, then renders two blocks of 4096 stereo frames and measures the 440 Hz tone
    // in the second, once the gain has settled.
    auto level = [&] {
        run.scene.Frame().Run(1 / 60.0f);
        std::vector<float> out(2 * 4096);
        run.audio->RenderSamples(out);  // the first part holds the device's short gain ramp
        run.audio->RenderSamples(out);
        Rendered r{out};
        return r.ToneLevel(0, 0, 4096, 440);
    };
    const float at80 = level();
    EXPECT_GT(at80, 0.1f);
    run.settings->SetVolume(40);
    // Loudness follows the percentage linearly: 40 is half of the default 80, so the measured
    // level halves too.
    EXPECT_NEAR(level(), at80 / 2, 0.01f);
    run.settings->SetSoundOn(false);
    EXPECT_LT(level(), 1e-4f);
    run.settings->SetSoundOn(true);
    // Switching the sound back on returns to the chosen 40, not to the default, so switching it
    // off must leave the volume setting alone.
    EXPECT_NEAR(level(), at80 / 2, 0.01f);
}

}  // namespace
}  // namespace mf::test
