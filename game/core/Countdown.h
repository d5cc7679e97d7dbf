// A repeating counter: fires on every `period`-th tick.
#pragma once

namespace mf {

struct Countdown {
    int value;

    explicit Countdown(int v) : value(v), defaultValue(v) {}

    // Counts one tick down; when it reaches 0 or below, starts over and returns true.
    bool Thick() {
        --value;
        if (value <= 0) {
            value = defaultValue;
            return true;
        }
        return false;
    }

private:
    int defaultValue;
};

}  // namespace mf
