/*
 * Plays clips on a fixed set of voices, each tied to an OpenAL source when a device opens, or
 * timed against the frame clock when none does. A play request fills a voice from Acquire and
 * hands it to Start, which uploads the clip on first use, applies gain and direction and sets the
 * source going. Render then goes over the busy voices, updating them and passing ended ones to
 * Release, which also clears the owner's voice index. OpenAL calls act on the current context, so
 * MakeCurrent has to come before them.
 */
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
    ALCdevice* AlcDevice = nullptr;
    ALCcontext* Context = nullptr;
    // Set by OpenLoopback alone; stays null for a sound card, which is why RenderSamples checks
    // the backend before calling it.
    LPALCRENDERSAMPLESSOFT RenderSamples = nullptr;
    bool DirectChannels = false;  // stereo clips can skip the panner and play as recorded

    // Copes with a half-opened device, as the open functions drop theirs on failure. The order
    // matters: a context must not be current when destroyed, and the device can close only once
    // its context is gone.
    ~Device() {
        if (Context) {
            if (alcGetCurrentContext() == Context) alcMakeContextCurrent(nullptr);
            alcDestroyContext(Context);
        }
        if (AlcDevice) alcCloseDevice(AlcDevice);
    }
};

namespace {

// Ids start at 1, so the 0 in a clip that was never uploaded matches no system. An id, unlike an
// address, is not reused by a later system.
uint64_t NextSystemId() {
    static uint64_t next = 1;
    return next++;
}

// Rendered tests must hear exactly what was played: no head-related filtering, no limiter.
std::vector<ALCint> ExactOutputAttributes(ALCdevice* device) {
    // Each attribute goes in only if the device reports the extension that defines it.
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
    d->RenderSamples = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    d->AlcDevice = openLoopback ? openLoopback(nullptr) : nullptr;
    // The format has to be stereo float because RenderSamples writes straight into the caller's
    // interleaved float span.
    if (!d->AlcDevice || !formatSupported || !d->RenderSamples ||
        !formatSupported(d->AlcDevice, frequency, ALC_STEREO_SOFT, ALC_FLOAT_SOFT)) {
        Log().warn("audio: cannot open a {} Hz stereo loopback device; playing silently", frequency);
        return nullptr;
    }
    std::vector<ALCint> attrs = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT,
                                 ALC_FLOAT_SOFT,           ALC_FREQUENCY,   frequency};
    std::vector<ALCint> exact = ExactOutputAttributes(d->AlcDevice);
    attrs.insert(attrs.end(), exact.begin(), exact.end());
    // OpenAL reads the attribute list up to a terminating 0, so this must come after the last
    // pair.
    attrs.push_back(0);
    d->Context = alcCreateContext(d->AlcDevice, attrs.data());
    if (!d->Context) {
        Log().warn("audio: cannot make a context on the loopback device; playing silently");
        return nullptr;
    }
    return d;
}

std::unique_ptr<AudioSystem::Device> OpenOutput(const std::string& name) {
    auto d = std::make_unique<AudioSystem::Device>();
    d->AlcDevice = alcOpenDevice(name.empty() ? nullptr : name.c_str());
    if (!d->AlcDevice) {
        Log().warn("audio: no sound device{}; playing silently", name.empty() ? "" : " named '" + name + "'");
        return nullptr;
    }
    d->Context = alcCreateContext(d->AlcDevice, nullptr);
    if (!d->Context) {
        Log().warn("audio: cannot make a context on the sound device; playing silently");
        return nullptr;
    }
    return d;
}

}  // namespace

AudioSystem::AudioSystem(Scene& scene, AudioSettings settings)
    : _scene(scene), _settings(std::move(settings)), _id(NextSystemId()) {
    // At least one voice exists even if the settings ask for 0 or fewer. The pool never grows, so
    // indices held by sources stay valid.
    _voices.resize(static_cast<size_t>(std::max(_settings.Voices, 1)));
    // Room for every clip a game of this size plays, so the first play of a clip adds no allocation.
    _buffers.reserve(64);
    if (_settings.Mute) return;

    _device = _settings.LoopbackForTests ? OpenLoopback(_settings.LoopbackFrequency) : OpenOutput(_settings.DeviceName);
    if (!_device) return;
    MakeCurrent();
    // Clears any earlier error, so that the check below reports on the source creation alone.
    alGetError();
    // Distance and direction are worked out per voice (see AudioSpatial.h); the device only pans.
    alDistanceModel(AL_NONE);
    std::vector<ALuint> sources(_voices.size());
    alGenSources(static_cast<ALsizei>(sources.size()), sources.data());
    // alGenSources makes the full number or none, so failure drops the whole device and leaves the
    // backend Silent.
    if (alGetError() != AL_NO_ERROR) {
        Log().warn("audio: the sound device cannot play {} sounds at once; playing silently", sources.size());
        _device.reset();
        return;
    }
    _device->DirectChannels = alIsExtensionPresent("AL_SOFT_direct_channels");
    for (size_t i = 0; i < _voices.size(); ++i) {
        _voices[i].Source = sources[i];
        // Positions are offsets from the listener, which itself is never moved; Apply supplies
        // directions already in its frame.
        alSourcei(sources[i], AL_SOURCE_RELATIVE, AL_TRUE);
    }
    _backend = _settings.LoopbackForTests ? AudioBackend::Loopback : AudioBackend::Device;
}

void AudioSystem::Preload(AudioClip& clip) {
    if (!_device) return;
    MakeCurrent();
    BufferOf(clip);
}

// The volume sits on the OpenAL listener, which scales the whole mix, so no voice needs updating.
// It is remembered without a device too.
void AudioSystem::SetMasterVolume(float volume) {
    _masterVolume = Clamp01(volume);
    if (!_device) return;
    MakeCurrent();
    alListenerf(AL_GAIN, _masterVolume);
}

// Voices are released first, so that sources still alive forget their index into this pool. OpenAL
// sources go before the buffers, since a buffer attached to a source cannot be deleted. The device
// itself closes after this body, when the members are destroyed.
AudioSystem::~AudioSystem() {
    for (int i = 0; i < VoiceCapacity(); ++i)
        if (_voices[i].Kind != VoiceKind::Free) Release(i);
    if (!_device) return;
    MakeCurrent();
    for (const Voice& v : _voices) alDeleteSources(1, &v.Source);
    if (!_buffers.empty()) alDeleteBuffers(static_cast<ALsizei>(_buffers.size()), _buffers.data());
}

AudioSystem& AudioSystem::Install(Scene& scene, AudioSettings settings) {
    if (AudioSystem* existing = scene.Systems().Find<AudioSystem>()) return *existing;
    return scene.Systems().Add<AudioSystem>(scene, std::move(settings));
}

void AudioSystem::MakeCurrent() const {
    if (_device && alcGetCurrentContext() != _device->Context) alcMakeContextCurrent(_device->Context);
}

int AudioSystem::VoicesInUse() const {
    return static_cast<int>(
        std::count_if(_voices.begin(), _voices.end(), [](const Voice& v) { return v.Kind != VoiceKind::Free; }));
}

void AudioSystem::PlayOneOff(const std::shared_ptr<AudioClip>& clip, Vec3 worldPosition, float volume) {
    if (!clip) return;
    int index = Acquire();
    if (index < 0) return;
    Voice& v = _voices[index];
    v.Kind = VoiceKind::AtPoint;
    v.Clip = clip;
    v.Position = worldPosition;
    v.Volume = volume;
    Start(index);
}

void AudioSystem::PlaySource(AudioSource& source) {
    if (!source.Clip) return;
    // A source whose clip still holds a voice restarts on that same voice, so repeated calls take
    // up no more of the pool.
    int index = source._voice;
    if (index < 0) {
        index = Acquire();
        if (index < 0) return;
    }
    Voice& v = _voices[index];
    v.Kind = VoiceKind::Clip;
    v.Owner = &source;
    v.Clip = source.Clip;
    // Must be set before Start, which may release the voice at once and reset this index to -1.
    source._voice = index;
    Start(index);
}

void AudioSystem::PlayOnTop(AudioSource& source, const std::shared_ptr<AudioClip>& clip, float volumeScale) {
    if (!clip) return;
    int index = Acquire();
    if (index < 0) return;
    Voice& v = _voices[index];
    v.Kind = VoiceKind::OneShot;
    v.Owner = &source;
    v.Clip = clip;
    v.Volume = volumeScale;
    Start(index);
}

// Point sounds have a null owner, so they never match here.
void AudioSystem::StopSource(AudioSource& source) {
    for (int i = 0; i < VoiceCapacity(); ++i)
        if (_voices[i].Kind != VoiceKind::Free && _voices[i].Owner == &source) Release(i);
}

bool AudioSystem::IsVoicePlaying(int index) const {
    return !_held && index >= 0 && index < VoiceCapacity() && _voices[index].Kind != VoiceKind::Free &&
           !Finished(_voices[index]);
}

// Returns the first free voice, or else takes the one-shot or point sound with the lowest serial:
// with a source clip at serial 3, a one-shot at 9 and a point sound at 8, the point sound gives
// way. The voice taken is released first, so the caller gets blank fields. Returns -1 when source
// clips hold every voice.
int AudioSystem::Acquire() {
    int oldest = -1;
    for (int i = 0; i < VoiceCapacity(); ++i) {
        const Voice& v = _voices[i];
        if (v.Kind == VoiceKind::Free) return i;
        if (v.Kind != VoiceKind::Clip && (oldest < 0 || v.Serial < _voices[oldest].Serial)) oldest = i;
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
    v.Played = 0;
    v.StartFrame = _scene.GetTime().FrameCount;
    v.Serial = _nextSerial++;
    // An empty clip gives its voice back at once, on either backend.
    if (v.Clip->SampleFrames() == 0) {
        Release(index);
        return;
    }
    if (!_device) return;
    MakeCurrent();
    // A sound started mid-frame is placed around the listener as it stands now.
    _scene.RefreshListener();
    const ALuint buffer = BufferOf(*v.Clip);
    if (!buffer) {
        Release(index);
        return;
    }
    // OpenAL accepts a new buffer only on a source that is not playing or paused, and a restarted
    // voice may be either.
    alSourceStop(v.Source);
    alSourcei(v.Source, AL_BUFFER, static_cast<ALint>(buffer));
    if (_device->DirectChannels)
        alSourcei(v.Source, AL_DIRECT_CHANNELS_SOFT, v.Clip->Channels() == 2 ? AL_TRUE : AL_FALSE);
    // Gain, direction and looping are set before playback begins, so the first samples are already
    // mixed correctly.
    Apply(v);
    alSourcePlay(v.Source);
    // Started while time stands still: it waits with the others and begins when time runs again.
    if (_held) alSourcePause(v.Source);
}

void AudioSystem::Release(int index) {
    Voice& v = _voices[index];
    if (_device) {
        MakeCurrent();
        alSourceStop(v.Source);
        // Detaches the clip's buffer; the upload itself stays in _buffers for later plays.
        alSourcei(v.Source, AL_BUFFER, 0);
    }
    // Has to run before the reset below wipes the owner. One-shots skip it, because the owner's
    // index refers to its clip's voice.
    if (v.Kind == VoiceKind::Clip) v.Owner->_voice = -1;
    const unsigned source = v.Source;
    // Resetting also drops this voice's share in the clip. The OpenAL source is carried over,
    // since it belongs to the slot for the system's lifetime.
    v = Voice{};
    v.Source = source;
}

bool AudioSystem::Finished(const Voice& v) const {
    if (_device) {
        MakeCurrent();
        ALint state = AL_STOPPED;
        alGetSourcei(v.Source, AL_SOURCE_STATE, &state);
        // A paused voice is merely held, so it must not count as ended, or Render would give it
        // back during a pause.
        return state != AL_PLAYING && state != AL_PAUSED;
    }
    // Only the source's own clip loops; a one-shot ends even if its owner has Loop set.
    const bool looping = v.Kind == VoiceKind::Clip && v.Owner->Loop;
    return !looping && v.Played >= static_cast<double>(v.Clip->Length());
}

void AudioSystem::Apply(const Voice& v) const {
    Vec3 position = v.Position;
    float blend = 1, minDistance = POINT_MIN_DISTANCE, maxDistance = POINT_MAX_DISTANCE, gain = Clamp01(v.Volume);
    if (v.Kind != VoiceKind::AtPoint) {
        const AudioSource& s = *v.Owner;
        position = s.GetTransform().Position();
        blend = s.SpatialBlend;
        minDistance = s.MinDistance;
        maxDistance = s.MaxDistance;
        // The one-shot scale is not clamped by itself, only the final product is: scale 2 on
        // volume 0.25 gives 0.5. With volume 0.8, scale 0.5 and a fully placed source 4 units away
        // with minimum distance 1, the gain is 0.4 x 0.25 = 0.1.
        gain = Clamp01(s.Volume) * (v.Kind == VoiceKind::OneShot ? v.Volume : 1.0f);
    }
    // At blend 0 Spatialize returns gain 1 and straight ahead, whatever the distances.
    if (v.Clip->Channels() == 2) blend = 0;
    const SpatialMix mix = Spatialize(_scene.Listener(), position, blend, minDistance, maxDistance);
    alSourcef(v.Source, AL_GAIN, Clamp01(gain * mix.Gain));
    // OpenAL looks down -z; the game's listener frame looks down +z.
    alSource3f(v.Source, AL_POSITION, mix.Direction.x, mix.Direction.y, -mix.Direction.z);
    alSourcei(v.Source, AL_LOOPING, v.Kind == VoiceKind::Clip && v.Owner->Loop ? AL_TRUE : AL_FALSE);
}

// Returns the clip's buffer on this system's device, uploading it if another system or none did so
// last. The caller must have made the context current.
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
        // The failure is not stored in the clip, so the next play tries the upload again.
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
    // The device counts stereo frames, not floats: a span of 1024 floats asks for 512 frames.
    _device->RenderSamples(_device->AlcDevice, out.data(), static_cast<ALCsizei>(out.size() / 2));
}

// Acts only when the device state disagrees with _held, so a playing voice is not restarted each
// frame and a stopped one stays stopped.
void AudioSystem::Hold(const Voice& v) const {
    ALint state = AL_STOPPED;
    alGetSourcei(v.Source, AL_SOURCE_STATE, &state);
    if (_held && state == AL_PLAYING)
        alSourcePause(v.Source);
    else if (!_held && state == AL_PAUSED)
        alSourcePlay(v.Source);
}

void AudioSystem::Render() {
    MakeCurrent();
    const Time& time = _scene.GetTime();
    // Updated before the loop, because both the silent clock and Hold depend on this frame's
    // value.
    _held = time.Scale <= 0;
    for (int i = 0; i < VoiceCapacity(); ++i) {
        Voice& v = _voices[i];
        if (v.Kind == VoiceKind::Free) continue;
        // The frame a sound starts in is not counted, as its time had passed before the start. A
        // clip of 22050 frames at 44100 Hz then ends once 0.5 seconds have added up.
        if (!_device && !_held && v.StartFrame < time.FrameCount) v.Played += time.UnscaledFrameTime;
        if (Finished(v)) {
            Release(i);
        } else if (_device) {
            Apply(v);
            Hold(v);
        }
    }
}

}  // namespace mf
