// The scene's sound: the output device (a sound card, a loopback device that tests render into
// memory, or nothing), a fixed pool of voices and the listener. Add it with AudioSystem::Install.
//
// - Without a sound card, or when muted, the system runs on its silent backend: sources behave the
//   same (clips start, play for their length and end, voices are taken and given back), only nothing
//   is heard. Silent voices count the unscaled frame time.
// - The listener is the scene's (Scene::Listener(): the main camera's pose after the late updates of
//   each frame); with no main camera it stays where it last was.
// - Voices are made once; playing never allocates. When every voice is busy, a new sound takes the
//   voice of the oldest one-shot or point sound; the clips that sources Play() are never cut.
// - Gains are clamped to 0..1. Sounds fade with inverse distance past their minimum distance.
// - While game time stands still (time scale 0: a menu or an ad is up) every sound holds where it
//   is, sounds started meanwhile wait with them, and all carry on when time runs again. Silent
//   voices count no time while held.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSpatial.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Scene.h"

namespace mf {

class AudioSource;

enum class AudioBackend { Silent, Device, Loopback };

struct AudioSettings {
    bool Mute = false;              // play silently whether or not there is a sound card
    bool LoopbackForTests = false;  // mix into memory through RenderSamples instead of a sound card
    int Voices = 32;
    int LoopbackFrequency = 44100;  // output rate of the loopback device
    std::string DeviceName = {};    // empty: the system's default output
};

class AudioSystem : public SceneSystem {
public:
    // Distances of the one-off sounds of PlayOneOff.
    static constexpr float POINT_MIN_DISTANCE = 1;
    static constexpr float POINT_MAX_DISTANCE = 500;

    AudioSystem(Scene& scene, AudioSettings settings = {});
    ~AudioSystem() override;
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    // The scene's audio system, or nullptr when the scene plays no sound.
    // The scene's audio system, made with these settings if it has none yet.
    static AudioSystem& Install(Scene& scene, AudioSettings settings = {});

    AudioBackend Backend() const { return _backend; }
    const AudioSettings& Settings() const { return _settings; }

    // Plays `Clip` once at a world point as a fully placed sound, on a voice of its own that is given
    // back when the clip ends. Does nothing without a clip.
    void PlayOneOff(const std::shared_ptr<AudioClip>& clip, Vec3 worldPosition, float volume = 1);
    // Hands the clip to the sound device now, so that its first play in the game allocates nothing
    // (the device copies every clip once). Does nothing on the silent backend.
    void Preload(AudioClip& clip);

    // The player's overall volume, 0..1, over every sound of the scene (0: nothing is heard).
    void SetMasterVolume(float volume);
    float MasterVolume() const { return _masterVolume; }

    const ListenerPose& Listener() const { return _scene.Listener(); }
    int VoiceCapacity() const { return static_cast<int>(_voices.size()); }
    int VoicesInUse() const;
    // Whether the sounds are held because game time stands still (as of the last Render).
    bool Held() const { return _held; }

    // Loopback backend only (otherwise `out` is filled with silence): mixes the next out.size() / 2
    // stereo frames, interleaved left, right.
    void RenderSamples(std::span<float> out);
    int OutputFrequency() const { return _settings.LoopbackFrequency; }

    // Follows the listener, hands the voices their sources' placement and volume, and gives back the
    // voices whose sounds have ended.
    void Render() override;

    struct Device;  // the OpenAL side; private to engine/audio

private:
    friend class AudioSource;

    enum class VoiceKind : uint8_t { Free, Clip, OneShot, AtPoint };
    struct Voice {
        VoiceKind Kind = VoiceKind::Free;
        AudioSource* Owner = nullptr;  // Clip and OneShot
        std::shared_ptr<AudioClip> Clip;
        Vec3 Position;      // AtPoint
        float Volume = 1;   // AtPoint: the volume; OneShot: the scale on the owner's volume
        double Played = 0;  // silent backend: seconds heard so far
        long long StartFrame = 0;
        uint64_t Serial = 0;  // start order; the oldest one-off gives way first
        unsigned Source = 0;  // the device's source
    };

    // Called by AudioSource.
    void PlaySource(AudioSource& source);
    void PlayOnTop(AudioSource& source, const std::shared_ptr<AudioClip>& clip, float volumeScale);
    void StopSource(AudioSource& source);
    bool IsVoicePlaying(int index) const;

    int Acquire();
    // Starts the voice its caller filled in.
    void Start(int index);
    void Release(int index);
    bool Finished(const Voice& v) const;
    void Apply(const Voice& v) const;
    // Holds or releases a device voice to match _held.
    void Hold(const Voice& v) const;
    unsigned BufferOf(AudioClip& clip);
    void MakeCurrent() const;

    Scene& _scene;
    AudioSettings _settings;
    AudioBackend _backend = AudioBackend::Silent;
    std::unique_ptr<Device> _device;
    uint64_t _id;
    std::vector<Voice> _voices;
    std::vector<unsigned> _buffers;  // every clip upload of this system, freed with it
    uint64_t _nextSerial = 1;
    bool _warnedFull = false;
    float _masterVolume = 1;
    bool _held = false;
};

}  // namespace mf
