// Shared pieces of the audio tests: made-up clips, a scene that renders its sound into memory, and
// measurements on what was rendered.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/render/Camera.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

namespace mf::test {

constexpr int RATE = 44100;

// A mono (or stereo, both sides alike) sine tone that starts at phase 0.
std::shared_ptr<AudioClip> Tone(float hz, float seconds, float amplitude = 0.5f, int channels = 1);

// Interleaved stereo output of the loopback device.
struct Rendered {
    std::vector<float> samples;

    int Frames() const { return static_cast<int>(samples.size() / 2); }
    float At(int frame, int channel) const { return samples[2 * frame + channel]; }
    float Rms(int channel, int from, int count) const;
    // Amplitude of the `hz` component over the span (a sine of amplitude a reads a).
    float ToneLevel(int channel, int from, int count, float hz) const;
    // The first frame with a sample beyond `threshold` on either side, or -1.
    int FirstSound(float threshold = 1e-4f) const;
    bool SilentFrom(int from) const;
};

class LoopbackAudio : public ::testing::Test {
protected:
    void SetUp() override;
    Rendered Render(int frames);
    // A source that does not start by itself.
    AudioSource& MakeSource(Vec3 position, std::shared_ptr<AudioClip> clip, float spatialBlend = 0);

    Scene scene;
    AudioSystem* audio = nullptr;
    Camera* camera = nullptr;
};

}  // namespace mf::test
