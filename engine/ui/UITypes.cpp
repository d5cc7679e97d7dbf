/*
 * Hands each UI component type, Canvas among them, to the one global TypeRegistry in a single
 * pass; a type missing from this list is not registered here, even if its header declares it with
 * MF_TYPE.
 */
#include "engine/ui/UITypes.h"

#include "engine/scene/TypeRegistry.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UICanvasGroup.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UINarrowLayout.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/UISlider.h"
#include "engine/ui/UIText.h"

namespace mf {

void RegisterUITypes() {
    TypeRegistry& r = TypeRegistry::Global();
    r.Register<Canvas>();
    r.Register<UIRect>();
    r.Register<UIImage>();
    r.Register<UIText>();
    r.Register<UISlider>();
    r.Register<UIButton>();
    r.Register<UICanvasGroup>();
    r.Register<UINarrowLayout>();
}

}  // namespace mf
