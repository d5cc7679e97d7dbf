// Stored values (progress, settings) that a hand edit or another version left outside what the game
// can use are brought into range, with one warning naming the store, the key and both values.
#pragma once

#include <algorithm>
#include <string_view>

#include "engine/core/Log.h"

namespace mf {

inline int BroughtIntoRange(std::string_view store, std::string_view key, int stored, int lowest, int highest) {
    const int value = std::clamp(stored, lowest, highest);
    if (value != stored)
        Log().warn("Saved progress {}: '{}' holds {}, outside {}..{}; using {}", store, key, stored, lowest, highest,
                   value);
    return value;
}

}  // namespace mf
