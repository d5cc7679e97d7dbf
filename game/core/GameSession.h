// The choices a run was launched with that the game itself acts on (the command line's --new-game).
#pragma once

#include "engine/scene/Scene.h"

namespace mf {

class GameSession : public SceneSystem {
public:
    // Start a new game even when saved progress exists.
    bool startNewGame = false;
    // The run asked to end and start over (the player reset the progress).
    bool restartRequested = false;
};

}  // namespace mf
