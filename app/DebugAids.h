// Hands-on aids for looking at the booster and the ads without playing up to them. They go through
// the game's own paths: the booster through a press of the booster panel's activate button (the
// free booster first, then a rewarded ad), the level through clearing what grass is left.
//   --debug-booster S   S seconds of game time in, press the panel's button, and once more for each
//                       booster it offers after that; in a window, key B presses it at any time
//   --debug-complete S  S seconds of game time in, clear the current field so that it completes
//   (--debug-clear S)
//   --debug-stars S     S seconds of game time in, five stars pop out of the character, as from a cut
//                       fence, and fly into the counter
#pragma once

#include <memory>
#include <optional>

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace mf {

class ObjectTemplate;
class UIBoosterHandler;

class DebugAids : public Component {
    MF_TYPE(DebugAids)
public:
    static constexpr int BOOSTER_KEY = 5;  // SDL_SCANCODE_B

    std::optional<float> BoosterAt;
    std::optional<float> CompleteAt;
    std::optional<float> StarsAt;
    std::shared_ptr<ObjectTemplate> Star;

    void OnUpdate() override;

private:
    void PressBooster();
    Ref<UIBoosterHandler> _panel;
    bool _boosterPressed = false;
    bool _offerPressed = false;  // the offer on screen has had its press (an ad may be up over it)
    bool _completed = false;
    bool _starsReleased = false;
};

}  // namespace mf
