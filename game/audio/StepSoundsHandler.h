// Footsteps: the walk animation calls FootStepEvent at every foot contact, and a grass or a
// hard-ground step plays on the character's sound source, after where the character stands.
#pragma once

#include <memory>

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "game/audio/AudioClipsData.h"

namespace mf {

class CharacterControll;

class StepSoundsHandler : public Component {
    MF_TYPE(StepSoundsHandler)
public:
    void FootStepEvent();

    void OnCreate() override;

private:
    std::shared_ptr<AudioClipsData> _grassFootSteps;
    std::shared_ptr<AudioClipsData> _concreteFootSteps;
    Ref<CharacterControll> _character;
};

}  // namespace mf
