/*
 * Turns a sound file into the 16-bit samples of an AudioClip, with libsndfile decoding to floats
 * in between. Failed checks leave as a DataError, and the handle wrapper closes the file on each
 * way out. Both registered extensions share one loader, since libsndfile detects the format from
 * the file itself.
 */
#include "engine/audio/AudioClipLoader.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>

#include "engine/data/AssetStore.h"

namespace mf {

namespace {

struct SoundFile {
    SNDFILE* Handle = nullptr;
    ~SoundFile() {
        if (Handle) sf_close(Handle);
    }
};

// Clamping before scaling keeps overshoot from wrapping: 1.2 becomes 32767, -1 becomes -32767, and
// 0.5 gives 16383.5, which rounds to 16384.
int16_t ToSample(float v) { return static_cast<int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f)); }

}  // namespace

std::shared_ptr<AudioClip> LoadAudioClip(const std::filesystem::path& file, const std::string& assetPath) {
    SF_INFO info{};
    SoundFile f;
    f.Handle = sf_open(file.c_str(), SFM_READ, &info);
    if (!f.Handle) throw DataError(assetPath, "", std::string("not a readable sound file: ") + sf_strerror(nullptr));
    if (info.channels < 1 || info.channels > 2)
        throw DataError(assetPath, "",
                        "expected a mono or stereo sound, got " + std::to_string(info.channels) + " channels");
    if (info.frames <= 0) throw DataError(assetPath, "", "the sound has no samples");

    // Decoding through floats lets libsndfile scale every format (Vorbis included) to the same range.
    std::vector<float> decoded(static_cast<size_t>(info.frames) * info.channels);
    sf_count_t read = sf_readf_float(f.Handle, decoded.data(), info.frames);
    if (read <= 0) throw DataError(assetPath, "", std::string("cannot decode the sound: ") + sf_strerror(f.Handle));
    // Fewer frames may decode than the header announced, so the unread tail is cut: 1000 stereo
    // frames announced and 900 read leave 1800 floats.
    decoded.resize(static_cast<size_t>(read) * info.channels);

    std::vector<int16_t> samples(decoded.size());
    std::transform(decoded.begin(), decoded.end(), samples.begin(), ToSample);
    return std::make_shared<AudioClip>(std::move(samples), info.channels, info.samplerate);
}

void RegisterAudioLoaders(AssetStore& store) {
    auto load = [](const std::filesystem::path& file, const std::string& path) {
        return std::static_pointer_cast<Asset>(LoadAudioClip(file, path));
    };
    store.RegisterFileLoader(".wav", load);
    store.RegisterFileLoader(".ogg", load);
}

}  // namespace mf
