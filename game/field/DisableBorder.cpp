/*
 * Deactivates the border's own object when the completed level's index equals the one set in scene
 * data.
 */
#include "game/field/DisableBorder.h"

#include "engine/scene/SceneObject.h"

namespace mf {

void DisableBorder::OnFieldCompleted(int index) {
    if (index == _fieldIndex) GetObject().SetActive(false);
}

MF_REFLECT(DisableBorder) {
    MF_FIELD(_fieldIndex);
    MF_METHOD(OnFieldCompleted);
}

}  // namespace mf
