/*
 * Builds a clip by moving the given samples in, so the constructor copies none.
 */
#include "engine/audio/AudioClip.h"

#include <utility>

namespace mf {

AudioClip::AudioClip(std::vector<int16_t> samples, int channels, int frequency)
    : _samples(std::move(samples)), _channels(channels), _frequency(frequency) {}

MF_REFLECT(AudioClip) {}

}  // namespace mf
