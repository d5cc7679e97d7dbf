// Without a sound device (headless runs, --mute, machines with no sound card) sources behave as
// they do with one: clips play for their length and voices come back, only nothing is heard.
#include <gtest/gtest.h>

#include "engine/core/AllocationCounter.h"
#include "tests/support/audio/AudioTestUtil.h"

namespace mf::test {
namespace {

// Drives playback without a device by running scene frames of 0.1 s, since voices here end by the
// unscaled time that frames add up and not by rendered samples. The fixture installs a muted
// system with just four voices, few enough for a test to fill. Where a test counts frames to a
// clip's end, the length falls between two frames, such as 0.45 s, so rounding in the summed time
// cannot move the end. Two tests build their own scene instead, one for a missing device and one
// without any audio system.
constexpr float DT = 0.1f;

class SilentAudio : public ::testing::Test {
protected:
    void SetUp() override {
        audio = &AudioSystem::Install(scene, AudioSettings{.Mute = true, .Voices = 4});
        source = scene.CreateObject("Speaker")->AddComponent<AudioSource>();
        // Nothing starts by itself, so every voice counted in a test comes from a call made there.
        source->PlayWhenEnabled = false;
    }

    Scene scene;
    AudioSystem* audio = nullptr;
    AudioSource* source = nullptr;
};

TEST_F(SilentAudio, MutedSystemHasNoDevice) {
    EXPECT_EQ(audio->Backend(), AudioBackend::Silent);
    EXPECT_EQ(audio->VoiceCapacity(), 4);
    // Filled with ones, so the zeros counted below must have been written by RenderSamples.
    std::vector<float> out(256, 1.0f);
    audio->RenderSamples(out);
    EXPECT_EQ(std::count(out.begin(), out.end(), 0.0f), 256);
}

TEST(SilentAudioFallback, MissingDeviceFallsBackToSilence) {
    Scene scene;
    // Mute is not set, so the silent backend comes from the failed device name and not from a
    // request for silence.
    AudioSystem& audio = AudioSystem::Install(scene, AudioSettings{.DeviceName = "no such sound card"});
    EXPECT_EQ(audio.Backend(), AudioBackend::Silent);
    auto* s = scene.CreateObject("Speaker")->AddComponent<AudioSource>();
    s->Clip = Tone(440, 0.15f);
    s->Play();
    audio.PlayOneOff(s->Clip, {1, 2, 3});
    EXPECT_TRUE(s->IsPlaying());
    // Three frames make 0.3 s, past the 0.15 s of both the source's clip and the one-off that
    // shares it.
    for (int i = 0; i < 3; ++i) scene.Frame().Run(DT);
    EXPECT_FALSE(s->IsPlaying());
    EXPECT_EQ(audio.VoicesInUse(), 0);
}

TEST_F(SilentAudio, ClipPlaysForItsLengthInUnscaledTime) {
    scene.GetTime().Scale = 0.25f;  // a slowed game does not slow its sounds
    source->Clip = Tone(440, 0.45f);
    scene.Frame().Run(DT);
    source->Play();
    // Four frames make 0.4 s of the 0.45 s clip, and the fifth passes its end. Counted in scaled
    // time, five frames would be only 0.125 s and the clip would still play.
    for (int frame = 1; frame <= 4; ++frame) {
        scene.Frame().Run(DT);
        EXPECT_TRUE(source->IsPlaying()) << "after " << frame << " frames";
    }
    scene.Frame().Run(DT);
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_EQ(audio->VoicesInUse(), 0);
}

TEST_F(SilentAudio, TimeHeldStillIsNotCountedAgainstAClip) {
    source->Clip = Tone(440, 0.45f);
    scene.Frame().Run(DT);
    source->Play();
    audio->PlayOneOff(Tone(440, 0.35f), {0, 0, 5});
    for (int frame = 1; frame <= 2; ++frame) scene.Frame().Run(DT);
    EXPECT_TRUE(source->IsPlaying());
    scene.GetTime().Scale = 0;  // a menu is up
    // These frames add 2 s of unscaled time, far more than either sound lasts. Counting them would
    // end both.
    for (int frame = 0; frame < 20; ++frame) {
        scene.Frame().Run(DT);
        ASSERT_FALSE(source->IsPlaying()) << "held, frame " << frame;
        ASSERT_EQ(audio->VoicesInUse(), 2) << "held sounds keep their voices, frame " << frame;
    }
    scene.GetTime().Scale = 1;
    // The count resumes at 0.2 s, so frame 4 reaches 0.4 s and the frame after the loop ends the
    // clip. The one-off of 0.35 s is over by frame 4.
    for (int frame = 3; frame <= 4; ++frame) {
        scene.Frame().Run(DT);
        EXPECT_TRUE(source->IsPlaying()) << "after " << frame << " frames of play";
    }
    scene.Frame().Run(DT);
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_EQ(audio->VoicesInUse(), 0);
}

TEST_F(SilentAudio, LoopingClipKeepsPlayingUntilStopped) {
    source->Clip = Tone(440, 0.1f);
    source->Loop = true;
    source->Play();
    // Twenty frames are 2 s, about twenty times the clip's length.
    for (int i = 0; i < 20; ++i) scene.Frame().Run(DT);
    EXPECT_TRUE(source->IsPlaying());
    source->Loop = false;  // the current pass is long over, so it ends at once
    scene.Frame().Run(DT);
    EXPECT_FALSE(source->IsPlaying());
}

TEST_F(SilentAudio, OneOffSoundsComeBackAfterTheirLength) {
    audio->PlayOneOff(Tone(440, 0.15f), {0, 0, 5});
    audio->PlayOneOff(Tone(440, 0.35f), {0, 0, 5});
    source->PlayOnTop(Tone(660, 0.25f));
    EXPECT_EQ(audio->VoicesInUse(), 3);
    // The lengths are 0.15, 0.25 and 0.35 s: all three sound at 0.1 s, and one ends in each of the
    // next three frames.
    const int inUse[] = {3, 2, 1, 0};
    for (int expected : inUse) {
        scene.Frame().Run(DT);
        EXPECT_EQ(audio->VoicesInUse(), expected) << "at " << scene.GetTime().UnscaledTime << " s";
    }
}

TEST_F(SilentAudio, BusyPoolGivesTheOldestOneOffVoiceAway) {
    source->Clip = Tone(440, 1.0f);
    source->Loop = true;
    // The looping clip is started first, so it is older than every one-off. It must still keep its
    // voice, because only one-offs are given away.
    source->Play();
    std::shared_ptr<AudioClip> shortClip = Tone(660, 0.15f), longClip = Tone(660, 5.0f);
    audio->PlayOneOff(shortClip, {});
    for (int i = 0; i < 2; ++i) audio->PlayOneOff(longClip, {});
    EXPECT_EQ(audio->VoicesInUse(), 4);
    // the short one is the oldest: taking its voice means it never gives one back by itself
    audio->PlayOneOff(longClip, {});
    EXPECT_EQ(audio->VoicesInUse(), 4);
    scene.Frame().Run(DT);
    // At 0.2 s the short sound would have ended. Had another voice been taken for the new sound,
    // the count would now drop to 3.
    scene.Frame().Run(DT);
    EXPECT_EQ(audio->VoicesInUse(), 4);
    EXPECT_TRUE(source->IsPlaying());
}

TEST_F(SilentAudio, SourceClipsAreNeverCutForNewSounds) {
    std::vector<AudioSource*> sources{source};
    for (int i = 0; i < 3; ++i) sources.push_back(scene.CreateObject("More")->AddComponent<AudioSource>());
    for (AudioSource* s : sources) {
        s->Clip = Tone(440, 1.0f);
        s->Loop = true;
        s->Play();
    }
    // Four looping clips hold all four voices and none may be taken, so this sound and the
    // one-shot after it are dropped.
    audio->PlayOneOff(Tone(660, 0.1f), {});
    source->PlayOnTop(Tone(660, 0.1f));
    EXPECT_EQ(audio->VoicesInUse(), 4);
    for (AudioSource* s : sources) EXPECT_TRUE(s->IsPlaying());
}

TEST_F(SilentAudio, EmptyOrMissingClipsPlayNothing) {
    // Clip is still null here. Null and empty clips are each tried through Play, PlayOnTop and
    // PlayOneOff, and none of them may take a voice.
    source->Play();
    source->PlayOnTop(nullptr);
    audio->PlayOneOff(nullptr, {});
    auto empty = std::make_shared<AudioClip>();
    source->PlayOnTop(empty);
    audio->PlayOneOff(empty, {});
    source->Clip = empty;
    source->Play();
    EXPECT_EQ(audio->VoicesInUse(), 0);
    EXPECT_FALSE(source->IsPlaying());
}

TEST(SceneWithoutAudio, SourcesDoNothing) {
    Scene scene;
    auto* s = scene.CreateObject("Speaker")->AddComponent<AudioSource>();
    s->Clip = Tone(440, 0.5f);
    s->Play();
    s->PlayOnTop(s->Clip);
    EXPECT_FALSE(s->IsPlaying());
    scene.Frame().Run(DT);
    // Playing a source does not install an audio system on demand; the scene still has none.
    EXPECT_EQ(scene.Systems().Find<AudioSystem>(), nullptr);
}

TEST_F(SilentAudio, InstallKeepsTheFirstSystem) {
    AudioSystem& again = AudioSystem::Install(scene, AudioSettings{.Voices = 9});
    // A second Install returns the system already there and ignores the new settings, so the
    // capacity stays 4 and not 9.
    EXPECT_EQ(&again, audio);
    EXPECT_EQ(again.VoiceCapacity(), 4);
}

TEST_F(SilentAudio, SteadyPlayAllocatesNothing) {
    source->Clip = Tone(440, 0.3f);
    std::shared_ptr<AudioClip> blip = Tone(880, 0.1f);
    source->Loop = true;
    source->Play();
    // The first frame runs before the count is taken, which keeps one-time start-up work out of
    // it.
    scene.Frame().Run(DT);
    const uint64_t before = AllocationCount();
    for (int i = 0; i < 50; ++i) {
        // Two sounds are added per frame to a pool of four that also holds the loop, so the steady
        // state includes a pool under pressure.
        source->PlayOnTop(blip);
        audio->PlayOneOff(blip, {1, 0, 0});
        scene.Frame().Run(DT);
    }
    EXPECT_EQ(AllocationCount() - before, 0u);
    // A counter that never counts would also give a difference of zero, so its total has to be
    // above zero for the check before to mean anything.
    EXPECT_GT(before, 0u) << "the allocation counter is not linked in";
}

}  // namespace
}  // namespace mf::test
