/*
 * Makes sine clips, renders a scene's sound into memory and measures the result. A test derived
 * from the fixture builds a source from a clip, plays it, calls Render() and inspects the returned
 * frames. Clips and measurements both count time in frames at RATE, so the device must run at that
 * rate too.
 */
#include "tests/support/audio/AudioTestUtil.h"

#include <cmath>

namespace mf::test {

std::shared_ptr<AudioClip> Tone(float hz, float seconds, float amplitude, int channels) {
    const int frames = static_cast<int>(std::lround(seconds * RATE));
    std::vector<int16_t> samples(static_cast<size_t>(frames) * channels);
    for (int i = 0; i < frames; ++i) {
        // At 441 Hz a period is 100 frames, so amplitude 1 peaks at 32767 on frame 25. Nothing
        // clamps the value: keep amplitude within 1.
        const double v = amplitude * std::sin(2.0 * M_PI * hz * i / RATE);
        for (int c = 0; c < channels; ++c)
            samples[static_cast<size_t>(i) * channels + c] = static_cast<int16_t>(std::lround(v * 32767));
    }
    return std::make_shared<AudioClip>(std::move(samples), channels, RATE);
}

float Rendered::Rms(int channel, int from, int count) const {
    double sum = 0;
    for (int i = from; i < from + count; ++i) sum += static_cast<double>(At(i, channel)) * At(i, channel);
    // A sine of amplitude 0.5 over whole periods reads about 0.354. The span must lie inside the
    // samples and count must be above 0.
    return static_cast<float>(std::sqrt(sum / count));
}

float Rendered::ToneLevel(int channel, int from, int count, float hz) const {
    double re = 0, im = 0;
    for (int i = 0; i < count; ++i) {
        const double phase = 2.0 * M_PI * hz * i / RATE;
        re += At(from + i, channel) * std::cos(phase);
        im += At(from + i, channel) * std::sin(phase);
    }
    // Combining both sums makes the start phase irrelevant, and 2 / count undoes the mean of a
    // squared sine, one half. Use whole periods for an exact reading: 4410 frames hold 44 of 440
    // Hz.
    return static_cast<float>(2.0 * std::sqrt(re * re + im * im) / count);
}

int Rendered::FirstSound(float threshold) const {
    for (int i = 0; i < Frames(); ++i)
        if (std::fabs(At(i, 0)) > threshold || std::fabs(At(i, 1)) > threshold) return i;
    return -1;
}

bool Rendered::SilentFrom(int from) const {
    // Two samples make a frame. The test is for exact zero, and a start at or past the end counts
    // as silent.
    for (int i = 2 * from; i < static_cast<int>(samples.size()); ++i)
        if (samples[i] != 0.0f) return false;
    return true;
}

void LoopbackAudio::SetUp() {
    audio = &AudioSystem::Install(scene, AudioSettings{.LoopbackForTests = true});
    ASSERT_EQ(audio->Backend(), AudioBackend::Loopback) << "OpenAL Soft's loopback device did not open";
    ASSERT_EQ(audio->OutputFrequency(), RATE);
    camera = scene.CreateObject("Camera")->AddComponent<Camera>();
    camera->IsMain = true;
}

Rendered LoopbackAudio::Render(int frames) {
    Rendered r;
    r.samples.resize(static_cast<size_t>(frames) * 2);
    audio->RenderSamples(r.samples);
    return r;
}

AudioSource& LoopbackAudio::MakeSource(Vec3 position, std::shared_ptr<AudioClip> clip, float spatialBlend) {
    SceneObject* o = scene.CreateObject("Speaker");
    o->GetTransform().SetPosition(position);
    auto* s = o->AddComponent<AudioSource>();
    s->PlayWhenEnabled = false;
    s->Clip = std::move(clip);
    s->SpatialBlend = spatialBlend;
    return *s;
}

}  // namespace mf::test
