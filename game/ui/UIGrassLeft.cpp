#include "game/ui/UIGrassLeft.h"

#include "engine/scene/SceneObject.h"
#include "engine/ui/UISlider.h"
#include "game/core/FrameStage.h"
#include "game/field/FieldData.h"
#include "game/level/LevelManager.h"

namespace mf {

void UIGrassLeft::OnCreate() { _slider = GetObject().FindComponent<UISlider>(); }

void UIGrassLeft::OnAfterUpdate() {
    LevelManager* level = LevelManager::Instance();
    UISlider* slider = _slider.Get();
    if (!level || !slider) return;
    // The current field changes at every completion, so it is fetched afresh each frame.
    if (const FieldData* field = level->CurrentField()) slider->SetValue(field->GrassLeft);
}

MF_REFLECT(UIGrassLeft) { t.Stage(FrameStage::Presentation); }

}  // namespace mf
