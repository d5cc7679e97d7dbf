/*
 * Starts a clip on the object's source when enabled, then moves the fade level towards SwitchOn
 * each update and writes it to the source, replacing the volume GetClip set.
 */
#include "game/audio/LoopSoundHandler.h"

#include <algorithm>

#include "engine/audio/AudioSource.h"
#include "engine/scene/SceneObject.h"

namespace mf {

void LoopSoundHandler::OnEnable() {
    _volume = 0;
    _audioSource = GetObject().FindComponent<AudioSource>();
    AudioSource* source = _audioSource.Get();
    if (!source || !_idleSound) return;
    source->Clip = _idleSound->GetClip(*source);
    source->Play();
}

void LoopSoundHandler::OnUpdate() {
    const float target = SwitchOn ? 1.0f : 0.0f;
    const float factor = SwitchOn ? FADE_IN_FACTOR : FADE_OUT_FACTOR;
    // The clamp prevents overshoot: with FrameTime 0.016 and speed-up 10, fading in gives 1.6, cut
    // to 1, while fading out covers 0.16 of the remainder.
    const float t = std::clamp(factor * GetTime().FrameTime * _volumeSpeedUp, 0.0f, 1.0f);
    _volume += (target - _volume) * t;
    if (AudioSource* source = _audioSource.Get())
        source->Volume = (_idleSound ? _idleSound->BaseVolume() : 1.0f) * _volume;
}

MF_REFLECT(LoopSoundHandler) {
    MF_FIELD(SwitchOn);
    MF_FIELD(_idleSound);
    MF_FIELD(_volumeSpeedUp);
}

}  // namespace mf
