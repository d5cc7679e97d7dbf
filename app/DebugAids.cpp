/*
 * Compares game time with the requested moments each frame and sets off the booster, level and
 * star aids when they fall due. The level and star aids run at most once, while the booster aid
 * re-arms itself for each new offer.
 */
#include "app/DebugAids.h"

#include "engine/input/Input.h"
#include "engine/scene/ObjectTemplate.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/UIButton.h"
#include "game/level/LevelManager.h"
#include "game/player/CharacterControll.h"
#include "game/ui/UIBoosterHandler.h"

namespace mf {

void DebugAids::PressBooster() {
    if (!_panel) _panel = GetScene().FindFirstActive<UIBoosterHandler>();
    if (UIBoosterHandler* panel = _panel.Get())
        if (UIButton* button = panel->ActivateButton(); button && button->GetObject().ActiveInHierarchy())
            button->Click();
}

void DebugAids::OnUpdate() {
    const double t = GetTime().GameTime;
    if (Input::GetKeyDown(BOOSTER_KEY)) PressBooster();
    if (BoosterAt && t >= *BoosterAt) {
        // One press an offer: the offer stays on screen under the rewarded ad its press opened.
        const bool offered = !_panel || _panel->OfferedOnScreen();
        // The first press happens whether or not an offer is showing. After that, an offer must
        // leave the screen, clearing _offerPressed, before the next one is pressed.
        if (!_boosterPressed || (offered && !_offerPressed)) {
            _boosterPressed = true;
            _offerPressed = true;
            PressBooster();
        } else if (!offered) {
            _offerPressed = false;
        }
    }
    if (CompleteAt && !_completed && t >= *CompleteAt) {
        _completed = true;
        if (LevelManager* level = LevelManager::Instance()) level->ForceClearLevel();
    }
    if (StarsAt && !_starsReleased && t >= *StarsAt && Star && Star->Prototype) {
        _starsReleased = true;
        LevelManager* level = LevelManager::Instance();
        const CharacterControll* character = level ? level->Character.Get() : nullptr;
        if (!character) return;
        const Vec3 at = character->GetTransform().Position() + Vec3{0, 1, 0};
        // Five copies turned 72 degrees apart, at 0, 72, 144, 216 and 288, cover the full circle.
        for (int i = 0; i < 5; ++i)
            GetScene().Instantiate(*Star->Prototype, at, Quat::AxisAngle(Vec3::Up(), 72.0f * i));
    }
}

MF_REFLECT(DebugAids) {}

}  // namespace mf
