/*
 * Passes a source's play, stop and one-shot requests on to its scene's AudioSystem, looked up
 * afresh rather than stored. The voices live in that system; the source keeps just the index of
 * the one playing its clip.
 */
#include "engine/audio/AudioSource.h"

#include "engine/audio/AudioSystem.h"
#include "engine/scene/SceneObject.h"

namespace mf {

AudioSystem* AudioSource::System() const {
    const Scene* scene = GetObject().GetScenePtr();
    return scene ? scene->Systems().Find<AudioSystem>() : nullptr;
}

void AudioSource::Play() {
    if (!IsActiveAndEnabled()) return;
    if (AudioSystem* s = System()) s->PlaySource(*this);
}

// Unlike Play, makes no enabled check, so a stop from OnDisable goes through whatever state the
// component is in.
void AudioSource::Stop() {
    if (AudioSystem* s = System()) s->StopSource(*this);
}

bool AudioSource::IsPlaying() const {
    const AudioSystem* s = System();
    return s && s->IsVoicePlaying(_voice);
}

void AudioSource::PlayOnTop(const std::shared_ptr<AudioClip>& oneShot, float volumeScale) {
    if (!IsActiveAndEnabled()) return;
    if (AudioSystem* s = System()) s->PlayOnTop(*this, oneShot, volumeScale);
}

void AudioSource::OnEnable() {
    if (PlayWhenEnabled) Play();
}

void AudioSource::OnDisable() { Stop(); }

MF_REFLECT(AudioSource) {
    MF_FIELD(Clip);
    MF_FIELD(Volume);
    MF_FIELD(Loop);
    MF_FIELD(PlayWhenEnabled);
    MF_FIELD(SpatialBlend);
    MF_FIELD(MinDistance);
    MF_FIELD(MaxDistance);
    MF_METHOD(Play);
    MF_METHOD(Stop);
}

}  // namespace mf
