/*
 * Picks a clip and a volume from a set, either for a caller's source or for a sound placed in the
 * world. Both random draws use the shared generator, so changing their order changes which number
 * each one gets.
 */
#include "game/audio/AudioClipsData.h"

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Random.h"

namespace mf {

void AudioClipsData::UpdateIndex() {
    // Callers rule out an empty set first. In turn, three clips play as 1, 2, 0, because the index
    // starts at 0 and moves before it is used.
    const int count = ClipCount();
    if (_randomly)
        _index = Random::Shared().Range(0, count);
    else
        _index = _index < count - 1 ? _index + 1 : 0;
}

float AudioClipsData::RandomVolume() const {
    return _volume + Random::Shared().Range(_randomMinRange, _randomMaxRange);
}

std::shared_ptr<AudioClip> AudioClipsData::GetClip(AudioSource& source) {
    if (_audioClips.empty()) return nullptr;
    // The volume offset is drawn before the clip.
    source.Volume = RandomVolume();
    UpdateIndex();
    return _audioClips[_index];
}

void AudioClipsData::PlayAtPoint(Vec3 position, AudioSystem* audio) {
    if (_audioClips.empty()) return;
    // Here the clip is drawn before the volume offset.
    UpdateIndex();
    const float volume = RandomVolume();
    if (audio) audio->PlayOneOff(_audioClips[_index], position, volume);
}

void AudioClipsData::SetVolume(AudioSource& source) const { source.Volume = _volume; }

void AudioClipsData::Preload(AudioSystem* audio) const {
    if (!audio) return;
    for (const std::shared_ptr<AudioClip>& clip : _audioClips)
        if (clip) audio->Preload(*clip);
}

MF_REFLECT(AudioClipsData) {
    MF_FIELD(_volume);
    MF_FIELD(_randomMinRange);
    MF_FIELD(_randomMaxRange);
    MF_FIELD(_randomly);
    MF_FIELD(_audioClips);
}

}  // namespace mf
