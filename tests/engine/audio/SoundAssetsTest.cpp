// The game's own sounds under assets/sounds: they load, are in the house format, sit at sane levels,
// start and end without clicks, and the mowing loop joins up with itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioClipLoader.h"
#include "engine/data/AssetStore.h"

namespace mf::test {
namespace {

struct Sound {
    const char* name;
    float minLength, maxLength;  // seconds
    float minPeak, maxPeak;      // share of full scale
};

// Footsteps are meant to sit under the effects; nothing reaches full scale.
const Sound SOUNDS[] = {
    {"fence_cut_1", 0.15f, 0.8f, 0.5f, 0.9f},    {"fence_cut_2", 0.15f, 0.8f, 0.5f, 0.9f},
    {"fence_cut_3", 0.15f, 0.8f, 0.5f, 0.9f},    {"wood_cut_1", 0.1f, 0.6f, 0.5f, 0.9f},
    {"wood_cut_2", 0.1f, 0.6f, 0.5f, 0.9f},      {"wood_cut_3", 0.1f, 0.6f, 0.5f, 0.9f},
    {"ceramic_cut_1", 0.2f, 1.0f, 0.5f, 0.9f},   {"ceramic_cut_2", 0.2f, 1.0f, 0.5f, 0.9f},
    {"ceramic_cut_3", 0.2f, 1.0f, 0.5f, 0.9f},   {"crate_crush_1", 0.2f, 1.0f, 0.5f, 0.9f},
    {"crate_crush_2", 0.2f, 1.0f, 0.5f, 0.9f},   {"crate_crush_3", 0.2f, 1.0f, 0.5f, 0.9f},
    {"slice_1", 0.1f, 0.6f, 0.4f, 0.9f},         {"slice_2", 0.1f, 0.6f, 0.4f, 0.9f},
    {"slice_3", 0.1f, 0.6f, 0.4f, 0.9f},         {"coin_1", 0.2f, 0.8f, 0.4f, 0.9f},
    {"coin_2", 0.2f, 0.8f, 0.4f, 0.9f},          {"coin_3", 0.2f, 0.8f, 0.4f, 0.9f},
    {"assembly", 0.4f, 1.5f, 0.4f, 0.9f},        {"plate_on", 0.08f, 0.5f, 0.4f, 0.9f},
    {"plate_off", 0.08f, 0.5f, 0.4f, 0.9f},      {"level_clear", 0.8f, 2.5f, 0.5f, 0.9f},
    {"saw_shrink", 0.2f, 1.0f, 0.4f, 0.9f},      {"mowing_loop", 0.9f, 1.1f, 0.3f, 0.7f},
    {"star_collect", 0.3f, 1.2f, 0.4f, 0.9f},    {"step_grass_1", 0.05f, 0.4f, 0.1f, 0.45f},
    {"step_grass_2", 0.05f, 0.4f, 0.1f, 0.45f},  {"step_grass_3", 0.05f, 0.4f, 0.1f, 0.45f},
    {"step_ground_1", 0.04f, 0.3f, 0.1f, 0.45f}, {"step_ground_2", 0.04f, 0.3f, 0.1f, 0.45f},
    {"step_ground_3", 0.04f, 0.3f, 0.1f, 0.45f},
};

std::shared_ptr<AudioClip> LoadSound(const std::string& name) {
    static AssetStore store = [] {
        AssetStore s(MOWFIELD_SOURCE_ASSETS);
        RegisterAudioLoaders(s);
        return s;
    }();
    return store.Load<AudioClip>("sounds/" + name + ".wav");
}

float Peak(std::span<const int16_t> samples) {
    int peak = 0;
    for (int16_t v : samples) peak = std::max(peak, std::abs(static_cast<int>(v)));
    return static_cast<float>(peak) / 32767.0f;
}

TEST(SoundAssets, EveryGameSoundIsMonoAtTheHouseRateAndLevel) {
    for (const Sound& s : SOUNDS) {
        SCOPED_TRACE(s.name);
        std::shared_ptr<AudioClip> clip = LoadSound(s.name);
        EXPECT_EQ(clip->Channels(), 1);
        EXPECT_EQ(clip->Frequency(), 44100);
        EXPECT_GE(clip->Length(), s.minLength);
        EXPECT_LE(clip->Length(), s.maxLength);
        const float peak = Peak(clip->Samples());
        EXPECT_GE(peak, s.minPeak);
        EXPECT_LE(peak, s.maxPeak);
    }
}

TEST(SoundAssets, OneOffSoundsStartAndEndQuietly) {
    for (const Sound& s : SOUNDS) {
        if (std::string_view(s.name) == "mowing_loop") continue;
        SCOPED_TRACE(s.name);
        std::span<const int16_t> samples = LoadSound(s.name)->Samples();
        // a click is a jump from or to silence: the first sample and the last millisecond stay near zero
        EXPECT_LT(std::abs(samples.front()) / 32767.0f, 0.01f);
        EXPECT_LT(Peak(samples.last(44)), 0.01f);
    }
}

TEST(SoundAssets, MowingLoopJoinsUpWithItself) {
    std::span<const int16_t> samples = LoadSound("mowing_loop")->Samples();
    ASSERT_GT(samples.size(), 1000u);
    // The jump from the last sample back to the first must look like any step inside the loop.
    int largestStep = 0;
    for (size_t i = 1; i < samples.size(); ++i)
        largestStep = std::max(largestStep, std::abs(samples[i] - samples[i - 1]));
    const int seam = std::abs(samples.front() - samples.back());
    EXPECT_LE(seam, largestStep / 2);
    // and the level just before the seam matches the level just after it
    auto rms = [](std::span<const int16_t> part) {
        double sum = 0;
        for (int16_t v : part) sum += static_cast<double>(v) * v;
        return std::sqrt(sum / static_cast<double>(part.size()));
    };
    EXPECT_NEAR(rms(samples.first(2205)), rms(samples.last(2205)), 0.15 * rms(samples));
}

TEST(SoundAssets, VariantsOfARandomlyPickedSoundDiffer) {
    for (const char* kind : {"step_grass_", "step_ground_", "fence_cut_", "wood_cut_", "ceramic_cut_", "crate_crush_",
                             "slice_", "coin_"}) {
        std::shared_ptr<AudioClip> clips[3];
        for (int i = 0; i < 3; ++i) clips[i] = LoadSound(kind + std::to_string(i + 1));
        for (int a = 0; a < 3; ++a)
            for (int b = a + 1; b < 3; ++b) {
                std::span<const int16_t> x = clips[a]->Samples(), y = clips[b]->Samples();
                const bool same = x.size() == y.size() && std::equal(x.begin(), x.end(), y.begin());
                EXPECT_FALSE(same) << kind << a + 1 << " and " << kind << b + 1;
            }
    }
}

}  // namespace
}  // namespace mf::test
