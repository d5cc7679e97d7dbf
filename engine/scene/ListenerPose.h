// Where the game is heard from: a position and the way it faces (x right, y up, z forward).
#pragma once

#include "engine/core/Math.h"

namespace mf {

struct ListenerPose {
    Vec3 Position;
    Quat Rotation;
};

}  // namespace mf
