// The player character as the level manager sees it. The level manager finds the first active one
// when it starts and lets it publish itself as the run's `Character` (the player module's type, which
// the level module does not know); it closes a field's entry door once the character is through.
#pragma once

#include "engine/scene/Component.h"

namespace mf {

class LevelManager;

class RunCharacter : public Component {
public:
    // Sets `level.Character` to this character.
    virtual void JoinRun(LevelManager& level) = 0;
};

}  // namespace mf
