// The saw-bonus button is usable from 25 stars on, collected or restored.
#include <gtest/gtest.h>

#include "engine/scene/Scene.h"
#include "engine/ui/UIButton.h"
#include "game/ui/UIBonusAvailable.h"

namespace mf {
namespace {

TEST(UIBonusAvailable, TheButtonIsInteractableFromTwentyFiveStarsWhateverTheSign) {
    Scene scene;
    SceneObject* o = scene.CreateObject("SawBonusButton");
    auto* button = o->AddComponent<UIButton>();
    auto* gate = o->AddComponent<UIBonusAvailable>();
    struct Case {
        int stars;
        bool interactable;
    };
    // One gate runs through the cases in turn, so the button has to switch off again as well as
    // on. The size of the number counts, not its sign: -30 passes as 30, while -24 falls short as
    // 24.
    for (const Case c : {Case{24, false}, Case{25, true}, Case{-30, true}, Case{0, false}, Case{-24, false},
                         Case{100, true}}) {
        gate->OnStarCollect(c.stars);
        EXPECT_EQ(button->interactable, c.interactable) << c.stars;
    }
}

}  // namespace
}  // namespace mf
