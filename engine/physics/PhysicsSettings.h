// The project's physics settings: gravity, the length of a physics step, whether ray casts see
// triggers, and which layers collide. They live in assets/physics.json:
//
//     {
//       "gravity": [0, -9.81, 0],
//       "fixedStep": 0.02,
//       "queriesHitTriggers": true,
//       "autoSyncTransforms": true,
//       "ignoredLayerPairs": [[10, 13], [14, 14]]
//     }
//
// Every key is optional; without a file every layer collides with every other and ray casts see
// triggers. A broken file throws DataError with the file and the JSON path.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "engine/core/Math.h"
#include "engine/core/Time.h"

namespace mf {

struct PhysicsSettings {
    static constexpr int LAYER_COUNT = 32;

    Vec3 Gravity{0, -9.81f, 0};
    float FixedStep = Time::DEFAULT_FIXED_STEP;
    // Whether ray casts report trigger colliders (a single ray cast can override it).
    bool QueriesHitTriggers = true;
    // Whether queries first pick up placements changed by code since the last step. Turning it off
    // makes many queries in a row cheaper; SyncTransforms() then pushes the changes by hand.
    bool AutoSyncTransforms = true;
    // Bit b of LayerMasks[a] is set when layers a and b collide; kept symmetric.
    uint32_t LayerMasks[LAYER_COUNT];

    PhysicsSettings();
    void SetLayerCollision(int a, int b, bool collide);
    bool LayersCollide(int a, int b) const;
};

PhysicsSettings LoadPhysicsSettings(const std::filesystem::path& file);
// `fileName` only names the source in error messages.
PhysicsSettings ParsePhysicsSettings(std::string_view json, const std::string& fileName);

}  // namespace mf
