// The player's stored progress: its keys in the settings store and what a new game writes to them.
// The level manager reads and saves it; resetting the progress from the settings writes the new-game
// values and lets the level start again.
#pragma once

namespace mf {

struct ProgressKeys {
    static constexpr const char* LEVEL = "Level";
    static constexpr const char* STARS = "Stars";
    static constexpr const char* VEGETABLES = "Vegetables";
    static constexpr const char* FIRST_BOOSTER = "IsFirstBooster";
    // The format of the stored progress (the level manager's save version).
    static constexpr const char* VERSION = "Version";

    // A new game: level 0, no stars or vegetables, the first booster still to come.
    struct Value {
        const char* key;
        int value;
    };
    static constexpr Value NEW_GAME[] = {{LEVEL, 0}, {STARS, 0}, {VEGETABLES, 0}, {FIRST_BOOSTER, 1}};
};

}  // namespace mf
