// A looping sound on this object's sound source that fades in while SwitchOn is true and out while
// it is false; the fade in is ten times as quick as the fade out, so the mower starts at once and
// dies away over a few tenths of a second. Each enable starts the loop again from silence.
#pragma once

#include <memory>

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "game/audio/AudioClipsData.h"

namespace mf {

class AudioSource;

class LoopSoundHandler : public Component {
    MF_TYPE(LoopSoundHandler)
public:
    static constexpr float FADE_IN_FACTOR = 10.0f;
    static constexpr float FADE_OUT_FACTOR = 1.0f;

    // Whether the loop should be heard; written by the mowing sound every frame.
    bool SwitchOn = true;

    // The current fade level, 0..1.
    float FadeLevel() const { return _volume; }

    void OnEnable() override;
    void OnUpdate() override;

private:
    std::shared_ptr<AudioClipsData> _idleSound;
    float _volumeSpeedUp = 10;
    float _volume = 0;
    Ref<AudioSource> _audioSource;
};

}  // namespace mf
