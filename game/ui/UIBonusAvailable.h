// The saw-bonus button's gate: the button is usable exactly while the star total is 25 or more,
// whether the total was just collected or restored from the save.
#pragma once

#include "engine/scene/Component.h"
#include "engine/ui/UIButton.h"

namespace mf {

class UIBonusAvailable : public Component {
    MF_TYPE(UIBonusAvailable)
public:
    static constexpr int BONUS_PRICE = 25;

    // Response to the star channel: a positive total was just reached, 0 or less was restored.
    void OnStarCollect(int value);

private:
    Ref<UIButton> _button;
};

}  // namespace mf
