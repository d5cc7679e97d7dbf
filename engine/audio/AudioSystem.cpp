#include "engine/audio/AudioSystem.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>

#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/scene/SceneObject.h"

namespace mf {

struct AudioSystem::Device {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    LPALCRENDERSAMPLESSOFT renderSamples = nullptr;
    bool directChannels = false;  // stereo clips can skip the panner and play as recorded

    ~Device() {
        if (context) {
            if (alcGetCurrentContext() == context) alcMakeContextCurrent(nullptr);
            alcDestroyContext(context);
        }
        if (device) alcCloseDevice(device);
    }
};

namespace {

uint64_t NextSystemId() {
    static uint64_t next = 1;
    return next++;
}

// Rendered tests must hear exactly what was played: no head-related filtering, no limiter.
std::vector<ALCint> ExactOutputAttributes(ALCdevice* device) {
    std::vector<ALCint> attrs;
    if (alcIsExtensionPresent(device, "ALC_SOFT_HRTF")) attrs.insert(attrs.end(), {ALC_HRTF_SOFT, ALC_FALSE});
    if (alcIsExtensionPresent(device, "ALC_SOFT_output_limiter"))
        attrs.insert(attrs.end(), {ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE});
    return attrs;
}

std::unique_ptr<AudioSystem::Device> OpenLoopback(int frequency) {
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
        Log().warn("audio: OpenAL has no loopback device; playing silently");
        return nullptr;
    }
    auto openLoopback =
        reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    auto formatSupported = reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(
        alcGetProcAddress(nullptr, "alcIsRenderFormatSupportedSOFT"));
    auto d = std::make_unique<AudioSystem::Device>();
    d->renderSamples = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    d->device = openLoopback ? openLoopback(nullptr) : nullptr;
    if (!d->device || !formatSupported || !d->renderSamples ||
        !formatSupported(d->device, frequency, ALC_STEREO_SOFT, ALC_FLOAT_SOFT)) {
        Log().warn("audio: cannot open a {} Hz stereo loopback device; playing silently", frequency);
        return nullptr;
    }
    std::vector<ALCint> attrs = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT,
                                 ALC_FLOAT_SOFT,           ALC_FREQUENCY,   frequency};
    std::vector<ALCint> exact = ExactOutputAttributes(d->device);
    attrs.insert(attrs.end(), exact.begin(), exact.end());
    attrs.push_back(0);
    d->context = alcCreateContext(d->device, attrs.data());
    if (!d->context) {
        Log().warn("audio: cannot make a context on the loopback device; playing silently");
        return nullptr;
    }
    return d;
}

std::unique_ptr<AudioSystem::Device> OpenOutput(const std::string& name) {
    auto d = std::make_unique<AudioSystem::Device>();
    d->device = alcOpenDevice(name.empty() ? nullptr : name.c_str());
    if (!d->device) {
        Log().warn("audio: no sound device{}; playing silently", name.empty() ? "" : " named '" + name + "'");
        return nullptr;
    }
    d->context = alcCreateContext(d->device, nullptr);
    if (!d->context) {
        Log().warn("audio: cannot make a context on the sound device; playing silently");
        return nullptr;
    }
    return d;
}

}  // namespace

AudioSystem::AudioSystem(Scene& scene, AudioSettings settings)
    : _scene(scene), _settings(std::move(settings)), _id(NextSystemId()) {
    _voices.resize(static_cast<size_t>(std::max(_settings.voices, 1)));
    // Room for every clip a game of this size plays, so the first play of a clip adds no allocation.
    _buffers.reserve(64);
    if (_settings.mute) return;

    _device = _settings.loopbackForTests ? OpenLoopback(_settings.loopbackFrequency) : OpenOutput(_settings.deviceName);
    if (!_device) return;
    MakeCurrent();
    alGetError();
    // Distance and direction are worked out per voice (see AudioSpatial.h); the device only pans.
    alDistanceModel(AL_NONE);
    std::vector<ALuint> sources(_voices.size());
    alGenSources(static_cast<ALsizei>(sources.size()), sources.data());
    if (alGetError() != AL_NO_ERROR) {
        Log().warn("audio: the sound device cannot play {} sounds at once; playing silently", sources.size());
        _device.reset();
        return;
    }
    _device->directChannels = alIsExtensionPresent("AL_SOFT_direct_channels");
    for (size_t i = 0; i < _voices.size(); ++i) {
        _voices[i].source = sources[i];
        alSourcei(sources[i], AL_SOURCE_RELATIVE, AL_TRUE);
    }
    _backend = _settings.loopbackForTests ? AudioBackend::Loopback : AudioBackend::Device;
}

void AudioSystem::Preload(AudioClip& clip) {
    if (!_device) return;
    MakeCurrent();
    BufferOf(clip);
}

void AudioSystem::SetMasterVolume(float volume) {
    _masterVolume = Clamp01(volume);
    if (!_device) return;
    MakeCurrent();
    alListenerf(AL_GAIN, _masterVolume);
}

AudioSystem::~AudioSystem() {
    for (int i = 0; i < VoiceCapacity(); ++i)
        if (_voices[i].kind != VoiceKind::Free) Release(i);
    if (!_device) return;
    MakeCurrent();
    for (const Voice& v : _voices) alDeleteSources(1, &v.source);
    if (!_buffers.empty()) alDeleteBuffers(static_cast<ALsizei>(_buffers.size()), _buffers.data());
}

AudioSystem& AudioSystem::Install(Scene& scene, AudioSettings settings) {
    if (AudioSystem* existing = Of(scene)) return *existing;
    return scene.AddSystem<AudioSystem>(scene, std::move(settings));
}

void AudioSystem::MakeCurrent() const {
    if (_device && alcGetCurrentContext() != _device->context) alcMakeContextCurrent(_device->context);
}

int AudioSystem::VoicesInUse() const {
    return static_cast<int>(
        std::count_if(_voices.begin(), _voices.end(), [](const Voice& v) { return v.kind != VoiceKind::Free; }));
}

void AudioSystem::PlayOneOff(const std::shared_ptr<AudioClip>& clip, Vec3 worldPosition, float volume) {
    if (!clip) return;
    int index = Acquire();
    if (index < 0) return;
    Voice& v = _voices[index];
    v.kind = VoiceKind::AtPoint;
    v.clip = clip;
    v.position = worldPosition;
    v.volume = volume;
    Start(index);
}

void AudioSystem::PlaySource(AudioSource& source) {
    if (!source.clip) return;
    int index = source._voice;
    if (index < 0) {
        index = Acquire();
        if (index < 0) return;
    }
    Voice& v = _voices[index];
    v.kind = VoiceKind::Clip;
    v.owner = &source;
    v.clip = source.clip;
    source._voice = index;
    Start(index);
}

void AudioSystem::PlayOnTop(AudioSource& source, const std::shared_ptr<AudioClip>& clip, float volumeScale) {
    if (!clip) return;
    int index = Acquire();
    if (index < 0) return;
    Voice& v = _voices[index];
    v.kind = VoiceKind::OneShot;
    v.owner = &source;
    v.clip = clip;
    v.volume = volumeScale;
    Start(index);
}

void AudioSystem::StopSource(AudioSource& source) {
    for (int i = 0; i < VoiceCapacity(); ++i)
        if (_voices[i].kind != VoiceKind::Free && _voices[i].owner == &source) Release(i);
}

bool AudioSystem::IsVoicePlaying(int index) const {
    return !_held && index >= 0 && index < VoiceCapacity() && _voices[index].kind != VoiceKind::Free &&
           !Finished(_voices[index]);
}

int AudioSystem::Acquire() {
    int oldest = -1;
    for (int i = 0; i < VoiceCapacity(); ++i) {
        const Voice& v = _voices[i];
        if (v.kind == VoiceKind::Free) return i;
        if (v.kind != VoiceKind::Clip && (oldest < 0 || v.serial < _voices[oldest].serial)) oldest = i;
    }
    if (oldest < 0) {
        if (!_warnedFull)
            Log().warn("audio: all {} voices play looping or source clips; a sound was dropped", VoiceCapacity());
        _warnedFull = true;
        return -1;
    }
    Release(oldest);
    return oldest;
}

void AudioSystem::Start(int index) {
    Voice& v = _voices[index];
    v.played = 0;
    v.startFrame = _scene.GetTime().frameCount;
    v.serial = _nextSerial++;
    if (v.clip->SampleFrames() == 0) {
        Release(index);
        return;
    }
    if (!_device) return;
    MakeCurrent();
    // A sound started mid-frame is placed around the listener as it stands now.
    _scene.RefreshListener();
    const ALuint buffer = BufferOf(*v.clip);
    if (!buffer) {
        Release(index);
        return;
    }
    alSourceStop(v.source);
    alSourcei(v.source, AL_BUFFER, static_cast<ALint>(buffer));
    if (_device->directChannels)
        alSourcei(v.source, AL_DIRECT_CHANNELS_SOFT, v.clip->Channels() == 2 ? AL_TRUE : AL_FALSE);
    Apply(v);
    alSourcePlay(v.source);
    // Started while time stands still: it waits with the others and begins when time runs again.
    if (_held) alSourcePause(v.source);
}

void AudioSystem::Release(int index) {
    Voice& v = _voices[index];
    if (_device) {
        MakeCurrent();
        alSourceStop(v.source);
        alSourcei(v.source, AL_BUFFER, 0);
    }
    if (v.kind == VoiceKind::Clip) v.owner->_voice = -1;
    const unsigned source = v.source;
    v = Voice{};
    v.source = source;
}

bool AudioSystem::Finished(const Voice& v) const {
    if (_device) {
        MakeCurrent();
        ALint state = AL_STOPPED;
        alGetSourcei(v.source, AL_SOURCE_STATE, &state);
        return state != AL_PLAYING && state != AL_PAUSED;
    }
    const bool looping = v.kind == VoiceKind::Clip && v.owner->loop;
    return !looping && v.played >= static_cast<double>(v.clip->Length());
}

void AudioSystem::Apply(const Voice& v) const {
    Vec3 position = v.position;
    float blend = 1, minDistance = POINT_MIN_DISTANCE, maxDistance = POINT_MAX_DISTANCE, gain = Clamp01(v.volume);
    if (v.kind != VoiceKind::AtPoint) {
        const AudioSource& s = *v.owner;
        position = s.GetTransform().Position();
        blend = s.spatialBlend;
        minDistance = s.minDistance;
        maxDistance = s.maxDistance;
        gain = Clamp01(s.volume) * (v.kind == VoiceKind::OneShot ? v.volume : 1.0f);
    }
    if (v.clip->Channels() == 2) blend = 0;
    const SpatialMix mix = Spatialize(_scene.Listener(), position, blend, minDistance, maxDistance);
    alSourcef(v.source, AL_GAIN, Clamp01(gain * mix.gain));
    // OpenAL looks down -z; the game's listener frame looks down +z.
    alSource3f(v.source, AL_POSITION, mix.direction.x, mix.direction.y, -mix.direction.z);
    alSourcei(v.source, AL_LOOPING, v.kind == VoiceKind::Clip && v.owner->loop ? AL_TRUE : AL_FALSE);
}

unsigned AudioSystem::BufferOf(AudioClip& clip) {
    if (clip._bufferOwner == _id) return clip._buffer;
    alGetError();
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    const ALenum format = clip.Channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
    alBufferData(buffer, format, clip.Samples().data(), static_cast<ALsizei>(clip.Samples().size_bytes()),
                 clip.Frequency());
    if (alGetError() != AL_NO_ERROR) {
        if (buffer) alDeleteBuffers(1, &buffer);
        Log().warn("audio: the sound device refused the clip '{}'", clip.Path());
        return 0;
    }
    _buffers.push_back(buffer);
    clip._bufferOwner = _id;
    clip._buffer = buffer;
    return buffer;
}

void AudioSystem::RenderSamples(std::span<float> out) {
    if (_backend != AudioBackend::Loopback) {
        std::fill(out.begin(), out.end(), 0.0f);
        return;
    }
    _device->renderSamples(_device->device, out.data(), static_cast<ALCsizei>(out.size() / 2));
}

void AudioSystem::Hold(const Voice& v) const {
    ALint state = AL_STOPPED;
    alGetSourcei(v.source, AL_SOURCE_STATE, &state);
    if (_held && state == AL_PLAYING)
        alSourcePause(v.source);
    else if (!_held && state == AL_PAUSED)
        alSourcePlay(v.source);
}

void AudioSystem::Render() {
    MakeCurrent();
    const Time& time = _scene.GetTime();
    _held = time.scale <= 0;
    for (int i = 0; i < VoiceCapacity(); ++i) {
        Voice& v = _voices[i];
        if (v.kind == VoiceKind::Free) continue;
        if (!_device && !_held && v.startFrame < time.frameCount) v.played += time.unscaledFrameTime;
        if (Finished(v)) {
            Release(i);
        } else if (_device) {
            Apply(v);
            Hold(v);
        }
    }
}

}  // namespace mf
