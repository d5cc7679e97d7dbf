// One kind of sound as the designer sets it up: interchangeable clips, a base volume with a random
// offset, and whether the next clip is picked at random or in turn. The set is an asset, so every
// component that names the same file shares the clip list and the position in it.
#pragma once

#include <memory>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Math.h"
#include "engine/scene/Asset.h"

namespace mf {

class AudioSource;
class AudioSystem;

class AudioClipsData : public Asset {
    MF_TYPE(AudioClipsData)
public:
    // Picks the next clip and sets `source`'s volume for it (base plus a random offset); the caller
    // plays the returned clip on that source. An empty set returns nothing and leaves the source alone.
    std::shared_ptr<AudioClip> GetClip(AudioSource& source);
    // Picks the next clip and plays it once as a placed sound at `position`. Without an audio system
    // (a headless run) the pick still happens, so the sequence is the same whether or not it is heard.
    void PlayAtPoint(Vec3 position, AudioSystem* audio);
    // Uploads every clip of the set to the sound device ahead of its first play.
    void Preload(AudioSystem* audio) const;
    // The base volume, without the random offset.
    void SetVolume(AudioSource& source) const;

    float BaseVolume() const { return _volume; }
    int ClipCount() const { return static_cast<int>(_audioClips.size()); }
    // The clip picked last.
    int Index() const { return _index; }

    // The index starts over each time the asset is loaded.
    void OnLoaded() override { _index = 0; }

private:
    void UpdateIndex();
    float RandomVolume() const;

    float _volume = 1;
    float _randomMinRange = 0;
    float _randomMaxRange = 0;
    bool _randomly = true;
    std::vector<std::shared_ptr<AudioClip>> _audioClips;
    int _index = 0;
};

}  // namespace mf
