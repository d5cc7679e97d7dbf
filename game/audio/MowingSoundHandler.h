// Switches the mower loop beside it on while the character is cutting grass and off otherwise.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "game/audio/LoopSoundHandler.h"

namespace mf {

class MowingSoundHandler : public Component {
    MF_TYPE(MowingSoundHandler)
public:
    void OnCreate() override;
    void OnUpdate() override;

private:
    Ref<LoopSoundHandler> _loopSound;
};

}  // namespace mf
