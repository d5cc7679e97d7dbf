// The game's sound components heard through OpenAL Soft's loopback device: effects in front of the
// camera, the level-clear jingle on the character, footsteps after the ground, and the mower loop
// fading with the mowing. One scene frame is 1/60 s and renders 735 sample frames.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "SoundFixture.h"
#include "engine/audio/AudioClipLoader.h"
#include "engine/core/AllocationCounter.h"
#include "engine/core/Random.h"
#include "engine/data/AssetStore.h"
#include "game/GameTypes.h"
#include "game/audio/LevelSoundsHandler.h"
#include "game/audio/LoopSoundHandler.h"
#include "game/audio/MowingSoundHandler.h"
#include "game/audio/StepSoundsHandler.h"
#include "game/level/LevelManager.h"
#include "game/player/CharacterControll.h"
#include "tests/support/FixedStep.h"
#include "tests/support/audio/AudioTestUtil.h"

namespace mf::test {
namespace {

namespace fs = std::filesystem;

// Sample frames, not floats: a stereo buffer for one scene frame holds twice this number.
constexpr int FRAME = RATE / 60;

// Sets up a level manager and a character that does not act, which the sound components consult.
// Sound takes two steps here: a scene frame lets the components and the audio system act, then
// Render pulls the samples from the loopback device. A test that triggers an effect must therefore
// run a frame before it listens.
class GameSounds : public LoopbackAudio {
protected:
    void SetUp() override {
        RegisterGameTypes();
        LoopbackAudio::SetUp();
        Random::Shared().Seed(3);
        // A level manager with no fields to lay out: it only tells the sounds who the character is.
        // Its start looks for a running character, so the still one is handed over after it.
        level = scene.CreateObject("Level")->AddComponent<LevelManager>();
        scene.Frame().StartPhase();
        character = MakeCharacter("Player");
        level->Character = character;
    }

    CharacterControll* MakeCharacter(const char* name) {
        SceneObject* o = scene.CreateObject(name);
        auto* c = o->AddComponent<CharacterControll>();
        // Disabled, the character does not act on its own, yet its fields (IsMowing, OnGrass,
        // AudioSource) can still be read by the sound components and set by the tests.
        c->SetEnabled(false);
        auto* voice = o->AddComponent<AudioSource>();
        voice->PlayWhenEnabled = false;
        c->AudioSource = voice;
        return c;
    }

    // One frame of the scene and the sound it makes.
    Rendered Frame() {
        // Scene first, then samples: the other way round, what is heard would lag one frame behind
        // what the test has just changed.
        scene.Frame().Run(FRAME_DT);
        return Render(FRAME);
    }

    LevelSoundsHandler& MakeLevelSounds(float distanceToCamera) {
        auto* h = scene.CreateObject("LevelSounds")->AddComponent<LevelSoundsHandler>();
        FieldOf<float>(*h, "_distanceToCamera") = distanceToCamera;
        return *h;
    }

    LevelManager* level = nullptr;
    CharacterControll* character = nullptr;
};

std::shared_ptr<AudioClip> GameSound(const std::string& name) {
    // One store serves all calls in the process. The lambda registers the audio loaders before the
    // first Load, which needs them to read a wav file.
    static AssetStore store = [] {
        AssetStore s(fs::path(MOWFIELD_SOURCE_ASSETS));
        RegisterAudioLoaders(s);
        return s;
    }();
    return store.Load<AudioClip>("sounds/" + name + ".wav");
}

// Largest absolute sample over both channels, and 0 for an empty rendering.
float Peak(const Rendered& r) {
    float peak = 0;
    for (float v : r.samples) peak = std::max(peak, std::fabs(v));
    return peak;
}

TEST_F(GameSounds, AFenceCutIsLoudWhereThereWasSilence) {
    LevelSoundsHandler& sounds = MakeLevelSounds(2);
    FieldOf<std::shared_ptr<AudioClipsData>>(sounds, "_fenceCut") = MakeSet({GameSound("fence_cut_1")}, true, 0.9f);
    // A tenth of a second of silence first, so that the peak measured later can only come from the
    // cut.
    Rendered before = Render(RATE / 10);
    EXPECT_EQ(before.FirstSound(), -1);
    sounds.OnFenceCut();
    scene.Frame().Run(FRAME_DT);
    // A third of a second is exactly what the last window below needs: it starts at RATE / 4 and
    // runs for RATE / 12, and 1/4 + 1/12 = 1/3.
    Rendered cut = Render(RATE / 3);
    EXPECT_GT(Peak(cut), 0.15f);
    EXPECT_GT(cut.Rms(0, 0, RATE / 10), 0.02f);
    // It is a short crack: by the end of its clip it has died away.
    EXPECT_LT(cut.Rms(0, RATE / 4, RATE / 12), cut.Rms(0, 0, RATE / 12) * 0.1f);
}

TEST_F(GameSounds, EffectsPlayAtTheirDistanceInFrontOfTheCamera) {
    // A placed sound keeps its full level up to one unit away and falls as 1 / distance beyond.
    camera->GetTransform().SetPosition({3, 5, -2});
    struct Case {
        const char* operation;
        void (LevelSoundsHandler::*play)();
        const char* field;
        bool near;  // always one unit in front, whatever the designer distance
    };
    const Case cases[] = {
        {"OnSawShrink", &LevelSoundsHandler::OnSawShrink, "_coin", false},
        {"OnFenceCut", &LevelSoundsHandler::OnFenceCut, "_fenceCut", false},
        {"OnCeramicCut", &LevelSoundsHandler::OnCeramicCut, "_ceramicCut", false},
        {"OnCrateCrush", &LevelSoundsHandler::OnCrateCrush, "_crateCrush", false},
        {"OnPlateOn", &LevelSoundsHandler::OnPlateOn, "_plateOn", false},
        {"OnPlateOff", &LevelSoundsHandler::OnPlateOff, "_plateOff", false},
        {"OnSlice", &LevelSoundsHandler::OnSlice, "_slicing", true},
        {"OnAssembly", &LevelSoundsHandler::OnAssembly, "_assembly", true},
        {"OnWoodCut", &LevelSoundsHandler::OnWoodCut, "_woodCut", true},
    };
    // All nine sets share one tone, so the measured levels can differ only through the distance.
    std::shared_ptr<AudioClip> tone = Tone(500, 0.3f, 0.5f);
    // At 0 every effect should reach full level. At 4 the two groups part: those that follow the
    // designer distance fall to a quarter, the near ones stay at full.
    for (float distance : {0.0f, 4.0f}) {
        LevelSoundsHandler& sounds = MakeLevelSounds(distance);
        for (const Case& c : cases) FieldOf<std::shared_ptr<AudioClipsData>>(sounds, c.field) = MakeSet({tone}, true);
        Rendered reference;
        {
            // The reference is the same tone played from a source of its own. Levels are then
            // compared as ratios, so the device's own gain cancels out.
            AudioSource& flat = MakeSource({}, tone);
            flat.Play();
            scene.Frame().Run(FRAME_DT);
            reference = Render(4096);
            // The reference is removed and half a second rendered away, longer than the 0.3 s
            // tone, so none of it adds to the first effect measured.
            flat.GetObject().Destroy();
            scene.Frame().Run(FRAME_DT);
            Render(RATE / 2);
        }
        // Left and right are added in both measurements, so the ratio covers the whole output and
        // not one side.
        const float full = reference.ToneLevel(0, 0, 4096, 500) + reference.ToneLevel(1, 0, 4096, 500);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.operation) + " at distance " + std::to_string(distance));
            (sounds.*c.play)();
            scene.Frame().Run(FRAME_DT);
            Rendered r = Render(4096);
            const float level = r.ToneLevel(0, 0, 4096, 500) + r.ToneLevel(1, 0, 4096, 500);
            // For example, OnFenceCut at distance 4 gives 1 / 4 = 0.25, and OnSlice still gives 1.
            // The first test also keeps distance 0 out of the division.
            const float expected = c.near || distance <= 1 ? 1.0f : 1.0f / distance;
            EXPECT_NEAR(level / full, expected, 0.05f);
            Render(RATE / 2);  // let it end
        }
        // The handler goes before the next distance, so that only one with these sets exists at a
        // time.
        sounds.GetObject().Destroy();
        scene.Frame().Run(FRAME_DT);
    }
}

TEST_F(GameSounds, TheLevelClearPlaysOnTheCharacterAndAnEmptySetLeavesItsVolume) {
    LevelSoundsHandler& sounds = MakeLevelSounds(2);
    AudioSource& voice = *character->AudioSource.Get();
    // Differs from the sets' 0.9, so a volume written by mistake from the empty set would be
    // noticed.
    voice.Volume = 0.35f;
    FieldOf<std::shared_ptr<AudioClipsData>>(sounds, "_clear") = MakeSet({}, true, 0.9f);
    sounds.OnLevelClear();
    EXPECT_EQ(voice.Volume, 0.35f);
    EXPECT_EQ(Frame().FirstSound(), -1);

    FieldOf<std::shared_ptr<AudioClipsData>>(sounds, "_clear") = MakeSet({GameSound("level_clear")}, true, 0.9f);
    sounds.OnLevelClear();
    // Read before any frame runs: OnLevelClear sets the volume at once, and only the sound waits
    // for the frame.
    EXPECT_EQ(voice.Volume, 0.9f);
    scene.Frame().Run(FRAME_DT);
    Rendered r = Render(RATE);
    EXPECT_GT(r.Rms(0, 0, RATE), 0.03f);
    // The jingle is a C major arpeggio ringing out as a chord: its top C is there, a C sharp is not.
    EXPECT_GT(r.ToneLevel(0, RATE / 2, RATE / 4, 1046.5f), 5 * r.ToneLevel(0, RATE / 2, RATE / 4, 1108.7f));
}

TEST_F(GameSounds, FootstepsUseTheGrassOrTheHardGroundSet) {
    auto* steps = character->GetObject().AddComponent<StepSoundsHandler>();
    FieldOf<std::shared_ptr<AudioClipsData>>(*steps, "_grassFootSteps") = MakeSet({Tone(440, 0.1f)}, false, 0.5f);
    FieldOf<std::shared_ptr<AudioClipsData>>(*steps, "_concreteFootSteps") = MakeSet({Tone(880, 0.1f)}, false, 0.5f);
    // Grass comes twice so that the change is tried in both directions.
    for (bool onGrass : {true, false, true}) {
        SCOPED_TRACE(onGrass ? "on grass" : "on the path");
        character->OnGrass = onGrass;
        steps->FootStepEvent();
        scene.Frame().Run(FRAME_DT);
        // 2048 sample frames are about 46 ms, well inside the 0.1 s tone, so the whole window
        // holds sound.
        Rendered r = Render(2048);
        const float grass = r.ToneLevel(0, 0, 2048, 440), hard = r.ToneLevel(0, 0, 2048, 880);
        EXPECT_GT(onGrass ? grass : hard, 0.1f);
        EXPECT_LT(onGrass ? hard : grass, 0.02f);
        // A fifth of a second outlasts the 0.1 s tone. A rest of the last step would otherwise
        // break the 0.02 limit for the other ground.
        Render(RATE / 5);
    }
}

TEST_F(GameSounds, TwoCharactersSharingAStepSetTakeTurnsFromOneIndex) {
    std::shared_ptr<AudioClipsData> shared = MakeSet(Clips(3), false);
    CharacterControll* other = MakeCharacter("Other");
    StepSoundsHandler* handlers[2];
    CharacterControll* characters[2] = {character, other};
    for (int i = 0; i < 2; ++i) {
        characters[i]->OnGrass = true;
        handlers[i] = characters[i]->GetObject().AddComponent<StepSoundsHandler>();
        FieldOf<std::shared_ptr<AudioClipsData>>(*handlers[i], "_grassFootSteps") = shared;
    }
    // Handler 1 steps twice running, and the index still moves by one each time, wrapping from 2
    // to 0 with three clips.
    const int order[][2] = {{0, 1}, {1, 2}, {1, 0}, {0, 1}};  // which handler steps, the index after it
    for (const auto& step : order) {
        handlers[step[0]]->FootStepEvent();
        EXPECT_EQ(shared->Index(), step[1]);
    }
}

// Adds an object with a looping source and two handlers. MowingSoundHandler copies the character's
// IsMowing into the loop's SwitchOn; LoopSoundHandler moves its fade level towards on or off and
// sets the source's volume to base volume times that level. Tests that disable the first handler
// drive SwitchOn themselves.
class MowerLoop : public GameSounds {
protected:
    void SetUp() override {
        GameSounds::SetUp();
        SceneObject* o = scene.CreateObject("MowingSound");
        source = o->AddComponent<AudioSource>();
        source->Loop = true;
        source->PlayWhenEnabled = false;
        loop = o->AddComponent<LoopSoundHandler>();
        // 220 Hz for one second is a whole number of cycles, so the clip's end meets its start and
        // the loop adds no click to the measured tone.
        FieldOf<std::shared_ptr<AudioClipsData>>(*loop, "_idleSound") = MakeSet({Tone(220, 1.0f, 0.5f)}, true, 0.8f);
        // Fields set after the object became active: enable again so the loop starts with them.
        loop->SetEnabled(false);
        loop->SetEnabled(true);
        o->AddComponent<MowingSoundHandler>();
    }

    AudioSource* source = nullptr;
    LoopSoundHandler* loop = nullptr;
};

TEST_F(MowerLoop, TheSwitchFollowsWhetherTheCharacterMows) {
    for (bool mowing : {true, false, true}) {
        character->IsMowing = mowing;
        scene.Frame().Run(FRAME_DT);
        EXPECT_EQ(loop->SwitchOn, mowing);
    }
}

TEST_F(MowerLoop, FadesInWithinAFrameAndOutByFiveSixthsAFrame) {
    // The switch is driven by hand here, so the frame in which it flips is known exactly.
    scene.Find("MowingSound")->FindComponent<MowingSoundHandler>()->SetEnabled(false);
    loop->SwitchOn = true;
    scene.Frame().Run(FRAME_DT);
    EXPECT_FLOAT_EQ(loop->FadeLevel(), 1.0f) << "t = 10 x 10 / 60 is clamped to 1";
    EXPECT_FLOAT_EQ(source->Volume, 0.8f);
    loop->SwitchOn = false;
    float expected = 1;
    for (int i = 0; i < 10; ++i) {
        scene.Frame().Run(FRAME_DT);
        // Fading out closes 10 / 60 of the remaining gap per frame, so 5/6 of the level is kept
        // each time: 0.833, 0.694, 0.579 and so on. The fade nears zero without a fixed end, and
        // (5/6)^10 is about 0.1615.
        expected *= 1 - 10.0f / 60.0f;
        EXPECT_NEAR(loop->FadeLevel(), expected, 1e-5f);
    }
    EXPECT_NEAR(loop->FadeLevel(), 0.1615f, 1e-3f) << "about 16 % left after ten frames";
    // The source gets the faded level times the set's base volume, here about 0.8 x 0.1615 =
    // 0.129.
    EXPECT_NEAR(source->Volume, 0.8f * loop->FadeLevel(), 1e-6f);
    loop->SwitchOn = true;
    scene.Frame().Run(FRAME_DT);
    EXPECT_FLOAT_EQ(loop->FadeLevel(), 1.0f);
}

TEST_F(MowerLoop, WithoutAMowingSwitchItPlaysAtTheBaseVolumeFromTheFirstFrame) {
    // The character is not mowing. With the handler disabled before its first frame, nothing turns
    // the switch off, and the loop keeps its initial state.
    scene.Find("MowingSound")->FindComponent<MowingSoundHandler>()->SetEnabled(false);
    EXPECT_TRUE(loop->SwitchOn);
    scene.Frame().Run(FRAME_DT);
    EXPECT_FLOAT_EQ(source->Volume, 0.8f);
}

TEST_F(MowerLoop, TheHumDiesToSilenceWhenMowingStopsAndComesBackWhenItResumes) {
    character->IsMowing = true;
    // This frame is not measured, because the volume is still rising in it; the next one holds the
    // steady level.
    Frame();
    const float mowing = Frame().ToneLevel(0, 0, FRAME, 220);
    // 0.5 is the level the tone was made with and 0.8 the set's base volume; the product is about
    // 0.238.
    EXPECT_NEAR(mowing, 0.5f * 0.8f * 0.596f, 0.02f);
    character->IsMowing = false;
    float previous = mowing;
    for (int i = 0; i < 6; ++i) {
        const float now = Frame().ToneLevel(0, 0, FRAME, 220);
        EXPECT_LT(now, previous) << "frame " << i << " after the mowing stopped";
        previous = now;
    }
    // With the six frames above this makes 46, or 0.77 s, after which (5/6)^46 leaves about 0.0002
    // of the level, far below the limit.
    for (int i = 0; i < 40; ++i) Frame();
    EXPECT_LT(Frame().Rms(0, 0, FRAME), 1e-3f) << "silent well within a second";
    EXPECT_TRUE(source->IsPlaying()) << "the loop keeps running, only unheard";
    // Back at full level two frames on: one for the switch, one for the device's short gain ramp.
    character->IsMowing = true;
    Frame();
    Frame();
    EXPECT_NEAR(Frame().ToneLevel(0, 0, FRAME, 220), mowing, 0.02f);
}

TEST_F(MowerLoop, TheHumHoldsWhileTheGameIsPausedAndComesBackOnResume) {
    character->IsMowing = true;
    Frame();
    const float mowing = Frame().ToneLevel(0, 0, FRAME, 220);
    // Makes sure the hum is audible first; otherwise the silence checked during the pause would
    // prove nothing.
    EXPECT_GT(mowing, 0.1f);
    // The pause menu and the ads stop game time; the mower is still "mowing" underneath.
    scene.GetTime().Scale = 0;
    // The first paused frame is left unchecked, as the sound may still be running down in it.
    Frame();
    for (int i = 0; i < 30; ++i) {
        // ASSERT ends the test at the first bad frame instead of reporting up to thirty of them.
        ASSERT_LT(Frame().Rms(0, 0, FRAME), 1e-4f) << "frame " << i << " of the pause";
        ASSERT_FALSE(source->IsPlaying());
    }
    EXPECT_FLOAT_EQ(loop->FadeLevel(), 1.0f) << "the loop's own level is kept for the resume";
    scene.GetTime().Scale = 1;
    // One frame lets the source start again before its level is compared with the one from before
    // the pause.
    Frame();
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_NEAR(Frame().ToneLevel(0, 0, FRAME, 220), mowing, 0.02f);
}

TEST_F(MowerLoop, SteadyFramesAllocateNothing) {
    auto* steps = character->GetObject().AddComponent<StepSoundsHandler>();
    FieldOf<std::shared_ptr<AudioClipsData>>(*steps, "_grassFootSteps") = MakeSet({Tone(440, 0.05f)}, true, 0.5f);
    LevelSoundsHandler& sounds = MakeLevelSounds(2);
    FieldOf<std::shared_ptr<AudioClipsData>>(sounds, "_fenceCut") = MakeSet({Tone(600, 0.05f)}, true);
    character->OnGrass = true;
    // Allocated before counting starts. The loops fill this buffer through RenderSamples directly,
    // because Render returns a new set of samples each time and would itself allocate.
    std::vector<float> out(2 * FRAME);
    // A step and a cut in every frame is more than the counted loop ever asks for, so storage that
    // grows with use has reached its size by then.
    for (int i = 0; i < 30; ++i) {  // warm up: every clip uploaded once
        character->IsMowing = i % 2 == 0;
        steps->FootStepEvent();
        sounds.OnFenceCut();
        scene.Frame().Run(FRAME_DT);
        audio->RenderSamples(out);
    }
    const uint64_t before = AllocationCount();
    // Two seconds of play: mowing flips every 20 frames, so both fades are covered, with eight
    // steps and three fence cuts among them.
    for (int i = 0; i < 120; ++i) {
        character->IsMowing = (i / 20) % 2 == 0;
        if (i % 15 == 0) steps->FootStepEvent();
        if (i % 40 == 0) sounds.OnFenceCut();
        scene.Frame().Run(FRAME_DT);
        audio->RenderSamples(out);
    }
    // Compared once, after the loop, so that the check itself adds nothing to the count.
    EXPECT_EQ(AllocationCount() - before, 0u);
}

}  // namespace
}  // namespace mf::test
