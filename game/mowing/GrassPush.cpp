/*
 * Writes the object's world position and push radius, packed into one vector, to the current
 * field's grass material each frame, and does nothing without a field or a material.
 */
#include "game/mowing/GrassPush.h"

#include "engine/scene/SceneObject.h"
#include "game/field/FieldData.h"
#include "game/level/LevelManager.h"

namespace mf {

// At x scale 1 and margin 0.2 the radius is 0.7.
float GrassPush::PushRadius() const { return _radiusThreshold + GetTransform().LocalScale().x * 0.5f; }

void GrassPush::OnAfterUpdate() {
    LevelManager* levels = LevelManager::Instance();
    FieldData* field = levels ? levels->CurrentField() : nullptr;
    if (!field || !field->Params.grassMaterial) return;
    field->Params.grassMaterial->SetVector("_PushPos", Vec4(GetTransform().Position(), PushRadius()));
}

MF_REFLECT(GrassPush) { MF_FIELD(_radiusThreshold); }

}  // namespace mf
