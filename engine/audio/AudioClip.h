// A sound as the game plays it: 16-bit samples, mono or stereo, at the file's own rate. Clips are
// assets, shared by every source that names the same file. Only mono clips are placed in the world;
// stereo clips always play flat and as recorded, whatever their source's spatial blend.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/scene/Asset.h"

namespace mf {

class AudioClip : public Asset {
    MF_TYPE(AudioClip)
public:
    AudioClip() = default;
    // `samples` are interleaved frames of `channels` (1 or 2) samples each.
    AudioClip(std::vector<int16_t> samples, int channels, int frequency);

    int Channels() const { return _channels; }
    int Frequency() const { return _frequency; }
    // Sample frames (one sample per channel).
    int SampleFrames() const { return _channels > 0 ? static_cast<int>(_samples.size()) / _channels : 0; }
    // Seconds.
    float Length() const {
        return _frequency > 0 ? static_cast<float>(SampleFrames()) / static_cast<float>(_frequency) : 0.0f;
    }
    std::span<const int16_t> Samples() const { return _samples; }

private:
    friend class AudioSystem;

    std::vector<int16_t> _samples;
    int _channels = 1;
    int _frequency = 44100;
    // The sound device's copy of the samples, made on first play; `_bufferOwner` names the audio
    // system that made it, so a clip that outlives one system is uploaded again to the next.
    uint64_t _bufferOwner = 0;
    unsigned _buffer = 0;
};

}  // namespace mf
