// The size of the game's screen in pixels (the window's drawable size; 1280 x 720 headless unless
// --width/--height say otherwise).
#pragma once

namespace mf {

struct Screen {
    static int width;
    static int height;
};

}  // namespace mf
