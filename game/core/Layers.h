// The game's physics and render layers, one table for the game code and its scene data. The scene
// generator (tools/make_scene_assets.py) reads the values from this file, so a layer is changed here
// and nowhere else; keep each one a `static constexpr int NAME = value;` line.
#pragma once

#include <cstdint>

namespace mf {

struct GameLayers {
    // Characters, walls, ground: everything not on a layer of its own.
    static constexpr int DEFAULT = 0;
    // The cutter colliders; the mower's blade test sees nothing else.
    static constexpr int CUTTING = 10;
    // Fences, crates and carrots standing on a field.
    static constexpr int OBSTACLE = 11;
    // Loose boards and carrot slices.
    static constexpr int DEBRIS = 12;
    // The pushers, which only the field cameras draw (into the push maps).
    static constexpr int PUSH = 13;
    // Stars and slices on their way into the HUD counters.
    static constexpr int COLLECTABLES = 14;

    static constexpr uint32_t Mask(int layer) { return 1u << layer; }
};

}  // namespace mf
