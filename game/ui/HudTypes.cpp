/*
 * Adds the HUD's component classes to the global type registry, one Register call for each class.
 * Every class named here needs its full header included above, since Register is instantiated on
 * the type itself. A class's own MF_REFLECT block, in its own source file, lists the fields and
 * methods it exposes.
 */
#include "game/ui/HudTypes.h"

#include "engine/scene/TypeRegistry.h"
#include "game/ui/FrameRateToggle.h"
#include "game/ui/UIBannerGlow.h"
#include "game/ui/UIBeamsRotation.h"
#include "game/ui/UICollectableCounter.h"
#include "game/ui/UICompleteHandler.h"
#include "game/ui/UIDialogueHandler.h"
#include "game/ui/UIDialogueOpener.h"
#include "game/ui/UIFPSCount.h"
#include "game/ui/UIFlareHandler.h"
#include "game/ui/UIGrassLeft.h"
#include "game/ui/UILevelCounter.h"
#include "game/ui/UIMowedGrassSlider.h"

namespace mf {

void RegisterHudTypes() {
    TypeRegistry& r = TypeRegistry::Global();
    r.Register<UIGrassLeft>();
    r.Register<UIMowedGrassSlider>();
    r.Register<UICollectableCounter>();
    r.Register<UILevelCounter>();
    r.Register<UICompleteHandler>();
    r.Register<UIDialogueHandler>();
    r.Register<UIDialogueOpener>();
    r.Register<UIFlareHandler>();
    r.Register<UIBeamsRotation>();
    r.Register<UIBannerGlow>();
    r.Register<UIFPSCount>();
    r.Register<FrameRateToggle>();
}

}  // namespace mf
