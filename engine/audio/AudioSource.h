// A sound source on a scene object: one clip that Play() starts (and restarts), optionally looping,
// plus any number of one-shots layered on top of it. The source plays through its scene's
// AudioSystem; in a scene without one, every call is a no-op and nothing plays.
//
// - A source plays only while it is enabled on an active object; disabling it or deactivating the
//   object stops its clip and its one-shots.
// - PlayWhenEnabled starts the clip each time the source is enabled.
// - volume (0..1) applies to the clip and to every one-shot still playing, also when changed while
//   they play; SpatialBlend 0 is a flat sound, 1 a sound placed at this object and heard from the
//   main camera, fading with distance beyond minDistance.
#pragma once

#include <memory>

#include "engine/audio/AudioClip.h"
#include "engine/scene/Component.h"

namespace mf {

class AudioSystem;

class AudioSource : public Component {
    MF_TYPE(AudioSource)
public:
    std::shared_ptr<AudioClip> Clip;
    float Volume = 1;
    bool Loop = false;
    bool PlayWhenEnabled = true;
    float SpatialBlend = 0;
    float MinDistance = 1;
    float MaxDistance = 500;

    // Starts `Clip` from its beginning, cutting what Play() started before but none of the one-shots.
    void Play();
    // Stops the clip and every one-shot of this source.
    void Stop();
    // Whether the clip that Play() started is still sounding (one-shots do not count); a clip held
    // while game time stands still is not sounding.
    bool IsPlaying() const;
    // Plays `oneShot` once on top of whatever this source plays, at volume x volumeScale; several
    // one-shots overlap without cutting each other or the clip.
    void PlayOnTop(const std::shared_ptr<AudioClip>& oneShot, float volumeScale = 1);

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class AudioSystem;
    AudioSystem* System() const;

    int _voice = -1;  // the audio system's voice playing `Clip`
};

}  // namespace mf
