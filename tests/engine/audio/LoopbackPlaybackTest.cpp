// What the sound device hears, rendered into memory through OpenAL Soft's loopback device: when a
// clip starts, how loud it is, how one-shots layer, when voices come back, and where sounds pan.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/core/AllocationCounter.h"
#include "tests/support/audio/AudioTestUtil.h"

namespace mf::test {
namespace {

// A flat mono sound reaches each side at this share of its level (OpenAL Soft's centre pan).
constexpr float CENTRE_SHARE = 0.596f;

// Sound advances only when Render asks for frames, so indexes into a rendered buffer are exact
// positions after Play. FirstSound gives -1 for a buffer that holds no sound.
TEST_F(LoopbackAudio, ClipStartsAtTheFrameItWasPlayed) {
    AudioSource& s = MakeSource({}, Tone(440, 0.5f));
    const int silentFrames = 1000;
    // Rendering before Play shows the device is silent by itself, so whatever the next buffer
    // holds comes from the clip.
    Rendered before = Render(silentFrames);
    EXPECT_EQ(before.FirstSound(), -1);

    s.Play();
    EXPECT_TRUE(s.IsPlaying());
    Rendered after = Render(4096);
    // The tone starts at phase 0, so its first sample is 0 and the second already sounds.
    EXPECT_EQ(after.FirstSound(), 1);
    // Tone takes frequency, length and amplitude, and an amplitude left out is 0.5, which is the
    // 0.5f here. The check is the second sample of the sine, scaled by the centre pan.
    EXPECT_NEAR(after.At(1, 0), 0.5f * std::sin(2 * PI * 440 / RATE) * CENTRE_SHARE, 2e-3f);
    EXPECT_NEAR(after.ToneLevel(0, 0, 4096, 440), 0.5f * CENTRE_SHARE, 0.01f);
    // Distortion can put energy at a multiple of the tone, so the octave above must stay almost
    // empty.
    EXPECT_LT(after.ToneLevel(0, 0, 4096, 880), 0.01f);
}

TEST_F(LoopbackAudio, VolumeScalesTheAmplitude) {
    const float volumes[] = {1.0f, 0.5f, 0.25f, 0.0f};
    std::shared_ptr<AudioClip> tone = Tone(440, 0.5f, 0.8f);
    for (float volume : volumes) {
        AudioSource& s = MakeSource({}, tone);
        s.Volume = volume;
        s.Play();
        Rendered r = Render(8192);
        EXPECT_NEAR(r.ToneLevel(0, 0, 8192, 440), 0.8f * CENTRE_SHARE * volume, 0.01f) << "volume " << volume;
        EXPECT_NEAR(r.ToneLevel(1, 0, 8192, 440), 0.8f * CENTRE_SHARE * volume, 0.01f) << "volume " << volume;
        // The clip is longer than the window just rendered. Left running, it would add to the next
        // volume's measurement.
        s.Stop();
    }
}

TEST_F(LoopbackAudio, VolumeChangedWhilePlayingReachesTheDeviceNextFrame) {
    AudioSource& s = MakeSource({}, Tone(440, 1.0f));
    s.Play();
    float full = Render(4096).ToneLevel(0, 0, 4096, 440);
    s.Volume = 0.25f;
    // Volume is a plain field, so writing it tells the device nothing. The scene frame passes it
    // on, and must run between the change and the render.
    scene.Frame().Run(1 / 60.0f);
    Rendered r = Render(8192);
    // skip the device's short gain ramp at the change
    EXPECT_NEAR(r.ToneLevel(0, 4096, 4096, 440), full * 0.25f, 0.01f);
}

TEST_F(LoopbackAudio, StoppedSourceIsSilent) {
    AudioSource& s = MakeSource({}, Tone(440, 1.0f));
    // Looping rules out the clip simply ending, so the silence below can only come from Stop.
    s.Loop = true;
    s.Play();
    EXPECT_GT(Render(2048).Rms(0, 0, 2048), 0.1f);
    s.Stop();
    EXPECT_FALSE(s.IsPlaying());
    // The voice is back as soon as Stop returns, with no scene frame in between.
    EXPECT_EQ(audio->VoicesInUse(), 0);
    EXPECT_TRUE(Render(4096).SilentFrom(0));
}

TEST_F(LoopbackAudio, ClipEndsAfterItsLengthUnlessItLoops) {
    struct Case {
        bool loop;
        bool playingAfter;
    };
    for (Case c : {Case{false, false}, Case{true, true}}) {
        AudioSource& s = MakeSource({}, Tone(440, 0.1f));
        s.Loop = c.loop;
        s.Play();
        Rendered r = Render(RATE / 5);  // twice the clip
        scene.Frame().Run(1 / 60.0f);
        EXPECT_EQ(s.IsPlaying(), c.playingAfter) << "loop " << c.loop;
        // The window starts 100 frames after the 0.1 s clip's end and closes before the render
        // does. It must hold sound exactly when the clip loops, so both sides are compared as
        // booleans.
        EXPECT_EQ(r.Rms(0, RATE / 10 + 100, 2000) > 0.1f, c.loop) << "loop " << c.loop;
        EXPECT_EQ(audio->VoicesInUse(), c.loop ? 1 : 0);
        s.Stop();
    }
}

TEST_F(LoopbackAudio, PlayOneShotLayersOnTopWithoutCutting) {
    AudioSource& s = MakeSource({}, Tone(440, 1.0f, 0.3f));
    s.Play();
    // Rendering a little between the starts makes each one-shot begin while the earlier sounds are
    // under way, which is where a cut would show.
    Render(2205);
    s.PlayOnTop(Tone(660, 1.0f, 0.3f));
    Render(2205);
    s.PlayOnTop(Tone(990, 1.0f, 0.3f), 0.5f);
    // The source's own clip and each one-shot hold a voice of their own: 1 + 2 = 3.
    EXPECT_EQ(audio->VoicesInUse(), 3);
    EXPECT_TRUE(s.IsPlaying());

    // At 44100 Hz these 8820 frames are 0.2 s, which fits 88, 132 and 198 whole cycles of the
    // three tones, so their levels can be told apart cleanly.
    Rendered r = Render(8820);
    const float level = 0.3f * CENTRE_SHARE;
    EXPECT_NEAR(r.ToneLevel(0, 0, 8820, 440), level, 0.01f);
    EXPECT_NEAR(r.ToneLevel(0, 0, 8820, 660), level, 0.01f);
    EXPECT_NEAR(r.ToneLevel(0, 0, 8820, 990), level * 0.5f, 0.01f);
}

TEST_F(LoopbackAudio, OneShotsOfOneClipAddUp) {
    std::shared_ptr<AudioClip> tone = Tone(440, 0.5f, 0.2f);
    AudioSource& s = MakeSource({}, nullptr);
    s.PlayOnTop(tone);
    float single = Render(4096).ToneLevel(0, 0, 4096, 440);
    // Stop ends one-shots as well as the clip. The 0.5 s tone would otherwise still sound under
    // the pair started next.
    s.Stop();
    s.PlayOnTop(tone);
    // Nothing is rendered between the two calls, so both tones start on the same frame and in
    // phase. Only then do they add up to exactly twice one tone; an offset would cancel part of
    // it.
    s.PlayOnTop(tone);
    EXPECT_NEAR(Render(4096).ToneLevel(0, 0, 4096, 440), 2 * single, 0.01f);
}

TEST_F(LoopbackAudio, PlayRestartsTheClipButKeepsTheOneShots) {
    // a 50 ms beep, then silence: only a restarted clip beeps again
    std::vector<int16_t> samples(RATE);
    std::shared_ptr<AudioClip> beep = Tone(440, 0.05f, 0.3f);
    std::copy(beep->Samples().begin(), beep->Samples().end(), samples.begin());
    AudioSource& s = MakeSource({}, std::make_shared<AudioClip>(std::move(samples), 1, RATE));
    // This one-shot lasts longer than everything rendered below, so losing it could only be the
    // fault of the second Play.
    s.PlayOnTop(Tone(660, 1.0f, 0.3f));
    s.Play();
    Rendered first = Render(4410);
    EXPECT_LT(first.ToneLevel(0, 2205, 2205, 440), 0.01f);

    // The clip is still playing its silent tail here, so this is a restart and not a start after
    // the end. It must not take another voice: the clip and the one-shot make 2.
    s.Play();
    EXPECT_EQ(audio->VoicesInUse(), 2);
    Rendered again = Render(2205);
    EXPECT_NEAR(again.ToneLevel(0, 0, 2205, 440), 0.3f * CENTRE_SHARE, 0.01f);
    EXPECT_NEAR(again.ToneLevel(0, 0, 2205, 660), 0.3f * CENTRE_SHARE, 0.01f);
}

TEST_F(LoopbackAudio, OneOffSoundGivesItsVoiceBackWhenItEnds) {
    audio->PlayOneOff(Tone(440, 0.05f), {0, 0, 2});
    audio->PlayOneOff(Tone(440, 0.2f), {0, 0, 2});
    EXPECT_EQ(audio->VoicesInUse(), 2);
    Render(RATE / 10);
    scene.Frame().Run(1 / 60.0f);
    EXPECT_EQ(audio->VoicesInUse(), 1);
    // This brings the rendered time to 0.2 s, just the length of the second sound. The first, 0.05
    // s long, was over halfway through the previous render.
    Render(RATE / 10);
    scene.Frame().Run(1 / 60.0f);
    EXPECT_EQ(audio->VoicesInUse(), 0);
}

TEST_F(LoopbackAudio, PointSoundPansTowardsItsSide) {
    struct Case {
        Vec3 point;
        float listenerYaw;  // degrees, positive turns +z towards +x
        int loud;           // 0 left, 1 right, -1 both alike
    };
    // A turn of 180 degrees puts +x on the left. A turn of 90 degrees faces +x, which leaves +z on
    // the left and -z on the right.
    const Case cases[] = {
        {{3, 0, 0}, 0, 1},   {{-3, 0, 0}, 0, 0}, {{0, 0, 3}, 0, -1},
        {{3, 0, 0}, 180, 0}, {{0, 0, 3}, 90, 0}, {{0, 0, -3}, 90, 1},
    };
    for (const Case& c : cases) {
        camera->GetTransform().SetRotation(Quat::Euler(0, c.listenerYaw, 0));
        // No scene frame runs between turning the camera and rendering, so the new facing must
        // already count when the sound is played.
        audio->PlayOneOff(Tone(440, 0.2f), c.point);
        Rendered r = Render(RATE / 5);
        const float left = r.Rms(0, 0, RATE / 5), right = r.Rms(1, 0, RATE / 5);
        // Two silent sides would pass the equality check below, so the case stops here unless
        // something was heard.
        ASSERT_GT(left + right, 0.01f);
        if (c.loud < 0) {
            EXPECT_NEAR(left, right, 1e-4f);
        } else {
            EXPECT_GT(c.loud == 1 ? right : left, 4 * (c.loud == 1 ? left : right))
                << "point " << c.point.x << ", " << c.point.z << " heard facing " << c.listenerYaw;
        }
        scene.Frame().Run(1 / 60.0f);
    }
}

TEST_F(LoopbackAudio, PointSoundFadesWithDistance) {
    const float distances[] = {0.5f, 1, 2, 4, 10};
    std::shared_ptr<AudioClip> tone = Tone(440, 0.1f);
    for (float d : distances) {
        audio->PlayOneOff(tone, {0, 0, d}, 0.8f);
        // At 44100 Hz the 0.1 s tone is 4410 frames: it fills the 4096 measured below and is over
        // well before 8192.
        Rendered r = Render(8192);  // to its end, so that the next starts alone
        // The factors are the tone's default amplitude, the volume passed to PlayOneOff, the
        // centre share, as the point lies straight ahead, and the fall-off with distance.
        const float expected = 0.5f * 0.8f * CENTRE_SHARE * DistanceAttenuation(d, 1, 500);
        EXPECT_NEAR(r.ToneLevel(0, 0, 4096, 440), expected, 0.01f) << "distance " << d;
        scene.Frame().Run(1 / 60.0f);
    }
}

TEST_F(LoopbackAudio, PlacedSourceFollowsItsObjectAndTheCamera) {
    // The last argument makes the source placed in space; FlatSourceIgnoresWhereItIs leaves it out
    // and hears no position.
    AudioSource& s = MakeSource({2, 0, 0}, Tone(440, 2.0f), 1.0f);
    s.Play();
    Rendered r = Render(4096);
    EXPECT_GT(r.Rms(1, 0, 4096), 4 * r.Rms(0, 0, 4096));

    s.GetTransform().SetPosition({-2, 0, 0});
    scene.Frame().Run(1 / 60.0f);
    r = Render(8192);
    // Only the second half of the buffer is measured, which leaves out the device's change from
    // the old position to the new.
    EXPECT_GT(r.Rms(0, 4096, 4096), 4 * r.Rms(1, 4096, 4096));

    // walking the camera past the source puts it on the right again
    camera->GetTransform().SetPosition({-4, 0, 0});
    scene.Frame().Run(1 / 60.0f);
    r = Render(8192);
    // The source is still at x = -2, which is 2 units to the right of a camera at x = -4.
    EXPECT_GT(r.Rms(1, 4096, 4096), 4 * r.Rms(0, 4096, 4096));
    EXPECT_EQ(audio->Listener().Position, (Vec3{-4, 0, 0}));
}

TEST_F(LoopbackAudio, FlatSourceIgnoresWhereItIs) {
    // If its position counted, a source 50 units to the right would be faint and one-sided. Both
    // sides get the same full level instead.
    AudioSource& s = MakeSource({50, 0, 0}, Tone(440, 1.0f));
    s.Play();
    Rendered r = Render(4096);
    EXPECT_NEAR(r.ToneLevel(0, 0, 4096, 440), 0.5f * CENTRE_SHARE, 0.01f);
    EXPECT_NEAR(r.ToneLevel(1, 0, 4096, 440), 0.5f * CENTRE_SHARE, 0.01f);
}

TEST_F(LoopbackAudio, StereoClipPlaysAsRecorded) {
    // The source is placed 5 units to the right, yet each channel keeps its full 0.5: a
    // two-channel clip gets no panning, no fall-off and no centre share.
    AudioSource& s = MakeSource({5, 0, 0}, Tone(440, 0.5f, 0.5f, 2), 1.0f);
    s.Play();
    Rendered r = Render(4096);
    EXPECT_NEAR(r.ToneLevel(0, 0, 4096, 440), 0.5f, 0.01f);
    EXPECT_NEAR(r.ToneLevel(1, 0, 4096, 440), 0.5f, 0.01f);
}

TEST_F(LoopbackAudio, DisablingTheSourceStopsItsSounds) {
    AudioSource& s = MakeSource({}, Tone(440, 1.0f));
    s.Play();
    s.PlayOnTop(Tone(660, 1.0f));
    Render(1024);
    s.GetObject().SetActive(false);
    EXPECT_EQ(audio->VoicesInUse(), 0);
    EXPECT_TRUE(Render(2048).SilentFrom(0));
    s.Play();  // an inactive source stays quiet
    EXPECT_FALSE(s.IsPlaying());
    EXPECT_EQ(audio->VoicesInUse(), 0);
}

TEST_F(LoopbackAudio, PlayOnAwakeStartsOnEachEnable) {
    SceneObject* o = scene.CreateObject("Radio");
    // The object is inactive while the component is added, so the clip is in place before the
    // first enable starts it.
    o->SetActive(false);
    auto* s = o->AddComponent<AudioSource>();
    s->Clip = Tone(440, 1.0f);
    o->SetActive(true);
    EXPECT_TRUE(s->IsPlaying());
    EXPECT_GT(Render(2048).Rms(0, 0, 2048), 0.1f);
    s->SetEnabled(false);
    EXPECT_FALSE(s->IsPlaying());
    s->SetEnabled(true);
    EXPECT_TRUE(s->IsPlaying());
}

TEST_F(LoopbackAudio, SoundsHoldWhileGameTimeStandsStillAndCarryOnAfter) {
    AudioSource& s = MakeSource({}, Tone(440, 1.0f));
    s.Loop = true;
    s.Play();
    s.PlayOnTop(Tone(550, 2.0f));
    scene.Frame().Run(1 / 60.0f);
    const Rendered before = Render(4096);
    EXPECT_GT(before.ToneLevel(0, 0, 4096, 440), 0.1f);
    EXPECT_GT(before.ToneLevel(0, 0, 4096, 550), 0.1f);

    scene.GetTime().Scale = 0;  // a menu or an ad is up
    scene.Frame().Run(1 / 60.0f);
    // It takes its voice now, which makes three with the clip and the one-shot, but starts only
    // once time runs again.
    audio->PlayOneOff(Tone(660, 1.0f), {0, 0, 1});  // a sound asked for meanwhile waits too
    EXPECT_TRUE(audio->Held());
    // A held source reports that it is not playing although it keeps its voice, so IsPlaying alone
    // does not tell a held clip from a finished one.
    EXPECT_FALSE(s.IsPlaying());
    EXPECT_TRUE(Render(8192).SilentFrom(0)) << "nothing is heard while time stands still";
    EXPECT_EQ(audio->VoicesInUse(), 3) << "held sounds keep their voices";

    scene.GetTime().Scale = 1;
    scene.Frame().Run(1 / 60.0f);
    EXPECT_TRUE(s.IsPlaying());
    const Rendered after = Render(8192);
    for (float hz : {440.0f, 550.0f, 660.0f})
        EXPECT_GT(after.ToneLevel(0, 1024, 4096, hz), 0.1f) << hz << " Hz carries on";
}

TEST_F(LoopbackAudio, DestroyedSourceGivesItsVoicesBack) {
    AudioSource& s = MakeSource({}, Tone(440, 1.0f));
    s.Loop = true;
    s.Play();
    s.PlayOnTop(Tone(660, 1.0f));
    s.GetObject().Destroy();
    // The source may be gone after this frame, so only the audio system is asked from here on.
    scene.Frame().Run(1 / 60.0f);
    EXPECT_EQ(audio->VoicesInUse(), 0);
    EXPECT_TRUE(Render(2048).SilentFrom(0));
}

TEST_F(LoopbackAudio, SteadyPlayAllocatesNothing) {
    AudioSource& s = MakeSource({3, 0, 0}, Tone(440, 0.5f), 1.0f);
    s.Loop = true;
    s.Play();
    std::shared_ptr<AudioClip> blip = Tone(880, 0.02f);
    s.PlayOnTop(blip);             // the first play of a clip hands it to the device
    scene.Frame().Run(1 / 60.0f);  // and the first frame starts the scene
    // Room for 735 stereo frames, 1/60 s at 44100 Hz. It is allocated before the count is taken,
    // so that it does not show up in it.
    std::vector<float> out(2 * 735);
    const uint64_t before = AllocationCount();
    for (int i = 0; i < 60; ++i) {
        s.GetTransform().SetPosition({3, 0, static_cast<float>(i)});
        s.Volume = 1.0f - i / 120.0f;
        s.PlayOnTop(blip);
        audio->PlayOneOff(blip, {0, 0, 2});
        scene.Frame().Run(1 / 60.0f);
        audio->RenderSamples(out);
    }
    EXPECT_EQ(AllocationCount() - before, 0u);
    // Shows that sounds really were playing, as an idle system would allocate nothing either.
    EXPECT_GT(audio->VoicesInUse(), 1);
}

}  // namespace
}  // namespace mf::test
