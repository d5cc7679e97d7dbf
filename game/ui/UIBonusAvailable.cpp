/*
 * Switches a button by comparing the size of the star total with the price, so a restored -30
 * enables it and -24 does not.
 */
#include "game/ui/UIBonusAvailable.h"

#include <cstdlib>

#include "engine/scene/SceneObject.h"

namespace mf {

void UIBonusAvailable::OnStarCollect(int value) {
    if (!_button) _button = GetObject().GetComponent<UIButton>();
    if (UIButton* button = _button.Get()) button->interactable = std::abs(value) >= BONUS_PRICE;
}

MF_REFLECT(UIBonusAvailable) {
    MF_FIELD(_button);
    MF_METHOD(OnStarCollect);
}

}  // namespace mf
