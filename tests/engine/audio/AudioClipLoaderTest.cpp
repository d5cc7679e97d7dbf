// Sound files into clips: what decodes, what the store shares, and how broken files are reported.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <fstream>

#include "engine/audio/AudioClipLoader.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioTypes.h"
#include "engine/data/AssetStore.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

namespace mf::test {
namespace {

namespace fs = std::filesystem;

// Runs the audio loaders on real sound files. SetUp makes an empty asset folder and a store rooted
// in it, Write encodes samples into that folder with libsndfile, and the tests load the result
// back through the store. Paths are relative to the folder, the same way scene data names a clip.
// LoadError turns a failed load into its message, so that broken files can be checked in a table.
class SoundFiles : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterAudioTypes();
        // The process id and the test's name keep tests that run side by side out of each other's
        // folders.
        root = fs::temp_directory_path() / ("mowfield-sounds-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // An earlier run that ended before TearDown may have left files under the same name.
        fs::remove_all(root);
        fs::create_directories(root / "sounds");
        store = std::make_unique<AssetStore>(root);
        // Has to come before the first Load, as this is what teaches the store to read sound
        // files.
        RegisterAudioLoaders(*store);
    }
    void TearDown() override { fs::remove_all(root); }

    // Writes interleaved float samples in the given libsndfile format.
    void Write(const std::string& rel, int format, int channels, int rate, const std::vector<float>& samples) {
        SF_INFO info{};
        info.channels = channels;
        info.samplerate = rate;
        info.format = format;
        SNDFILE* f = sf_open((root / rel).c_str(), SFM_WRITE, &info);
        // An ASSERT in a helper returns from the helper alone; the calling test goes on and then
        // fails at its own checks too.
        ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
        // sf_writef_float counts frames, not single values: 30 values in 3 channels are 10 frames.
        // With no samples the write is skipped, which leaves a valid file holding no sound.
        if (!samples.empty()) sf_writef_float(f, samples.data(), static_cast<sf_count_t>(samples.size()) / channels);
        // Closing completes the file, so it must happen before the store reads it.
        sf_close(f);
    }
    // Returns the error text, or "loaded" when nothing was thrown, which then fails the caller's
    // search for the message. An exception of another type is not caught and fails the test.
    std::string LoadError(const std::string& rel) {
        try {
            store->Load<AudioClip>(rel);
        } catch (const DataError& e) {
            EXPECT_EQ(e.File(), rel);
            return e.what();
        }
        return "loaded";
    }

    fs::path root;
    std::unique_ptr<AssetStore> store;
};

// Samples are interleaved by frame. Channels after the first are inverted, so swapped or mixed
// channels would show up as wrong signs.
std::vector<float> Sine(int frames, int channels, float amplitude, float hz, int rate) {
    std::vector<float> s(static_cast<size_t>(frames) * channels);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            s[static_cast<size_t>(i) * channels + c] =
                amplitude * (c == 0 ? 1.0f : -1.0f) * static_cast<float>(std::sin(2 * M_PI * hz * i / rate));
    return s;
}

TEST_F(SoundFiles, WaveFilesDecodeToTheirSamples) {
    struct Case {
        const char* file;
        int format;
        int channels;
        int rate;
    };
    const Case cases[] = {
        {"sounds/mono16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100},
        {"sounds/stereo16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 22050},
        {"sounds/float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 48000},
        {"sounds/byte.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1, 11025},
    };
    for (const Case& c : cases) {
        std::vector<float> samples = Sine(500, c.channels, 0.5f, 440, c.rate);
        Write(c.file, c.format, c.channels, c.rate, samples);
        auto clip = store->Load<AudioClip>(c.file);
        EXPECT_EQ(clip->Channels(), c.channels) << c.file;
        EXPECT_EQ(clip->Frequency(), c.rate) << c.file;
        // Frames are counted once for both channels: the stereo file holds 1000 values but still
        // 500 frames.
        EXPECT_EQ(clip->SampleFrames(), 500) << c.file;
        EXPECT_FLOAT_EQ(clip->Length(), 500.0f / c.rate) << c.file;
        // The tolerance is one step of the coarser format. Eight-bit samples have 128 steps to
        // full scale, and the others are limited by the clip's own 16-bit samples.
        const float step = (c.format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_U8 ? 1.0f / 128 : 1.0f / 32767;
        // The odd stride reaches both channels of a stereo file: index 0 is left, 37 is right, 74
        // is left again.
        for (size_t i = 0; i < samples.size(); i += 37)
            EXPECT_NEAR(clip->Samples()[i] / 32767.0f, samples[i], step) << c.file << " sample " << i;
    }
}

TEST_F(SoundFiles, OggVorbisDecodes) {
    Write("sounds/tone.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 1, 44100, Sine(44100, 1, 0.5f, 440, 44100));
    auto clip = store->Load<AudioClip>("sounds/tone.ogg");
    EXPECT_EQ(clip->Channels(), 1);
    EXPECT_EQ(clip->Frequency(), 44100);
    EXPECT_NEAR(clip->Length(), 1.0f, 0.01f);
    // Vorbis does not return the exact samples, so the loudest one is compared instead of each
    // value.
    int peak = 0;
    for (int16_t v : clip->Samples()) peak = std::max(peak, std::abs(static_cast<int>(v)));
    EXPECT_NEAR(peak / 32767.0f, 0.5f, 0.05f);  // lossy, but at the level it was written
}

TEST_F(SoundFiles, StoreSharesOneClipPerFile) {
    Write("sounds/a.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, Sine(100, 1, 0.5f, 440, 44100));
    auto first = store->Load<AudioClip>("sounds/a.wav");
    // The two spellings name one file, so the store has to reduce them to the same path and hand
    // back the same object.
    EXPECT_EQ(store->Load<AudioClip>("sounds/./a.wav"), first);
    EXPECT_EQ(first->Path(), "sounds/a.wav");
}

TEST_F(SoundFiles, SceneDataNamesTheClipOfASource) {
    Write("sounds/a.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, Sine(100, 1, 0.5f, 440, 44100));
    // The temporary stream closes at the end of the statement, so the JSON is on disk before
    // LoadScene opens it.
    std::ofstream(root / "scene.json") << R"({"objects": [{"name": "Player", "components": [
        {"type": "AudioSource", "fields": {"Clip": "sounds/a.wav", "Volume": 0.5, "Loop": true,
         "PlayWhenEnabled": false, "SpatialBlend": 1, "MinDistance": 2, "MaxDistance": 40}}]}]})";
    Scene scene;
    store->LoadScene(scene, "scene.json");
    auto* s = scene.Root(0)->FindComponent<AudioSource>();
    ASSERT_NE(s, nullptr);
    // Compares pointers: the source must hold the clip the store shares, not a second decoded
    // copy.
    EXPECT_EQ(s->Clip, store->Load<AudioClip>("sounds/a.wav"));
    EXPECT_FLOAT_EQ(s->Volume, 0.5f);
    EXPECT_TRUE(s->Loop);
    EXPECT_FALSE(s->PlayWhenEnabled);
    EXPECT_FLOAT_EQ(s->SpatialBlend, 1);
    EXPECT_FLOAT_EQ(s->MinDistance, 2);
    EXPECT_FLOAT_EQ(s->MaxDistance, 40);
}

TEST_F(SoundFiles, BrokenFilesAreReportedWithTheirPath) {
    std::ofstream(root / "sounds/text.wav") << "these are words, not samples";
    // Opening and dropping the stream leaves a file of zero bytes.
    std::ofstream(root / "sounds/empty.ogg");
    // Has a proper header, so it opens as a sound and is turned down for a different reason than
    // the two files above.
    Write("sounds/silent.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, {});
    Write("sounds/surround.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 3, 44100, Sine(10, 3, 0.5f, 440, 44100));
    struct Case {
        const char* file;
        const char* mention;
    };
    const Case cases[] = {
        {"sounds/missing.wav", "missing asset file"},
        {"sounds/text.wav", "not a readable sound file"},
        {"sounds/empty.ogg", "not a readable sound file"},
        {"sounds/silent.wav", "has no samples"},
        {"sounds/surround.wav", "expected a mono or stereo sound, got 3 channels"},
    };
    for (const Case& c : cases) {
        std::string error = LoadError(c.file);
        // The message must hold both the path and the reason, so that whoever reads it can find
        // the file.
        EXPECT_NE(error.find(c.file), std::string::npos) << error;
        EXPECT_NE(error.find(c.mention), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace mf::test
