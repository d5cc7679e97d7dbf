// Where the game is heard from: a position and the way it faces (x right, y up, z forward).
#pragma once

#include "engine/core/Math.h"

namespace mf {

struct ListenerPose {
    Vec3 position;
    Quat rotation;
};

}  // namespace mf
