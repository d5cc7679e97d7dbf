#include "game/ui/UIDialogueOpener.h"

#include "engine/scene/SceneObject.h"
#include "game/core/LevelManager.h"

namespace mf {

void UIDialogueOpener::OnStart() {
    // Starts after the level manager: a player who has not finished a field yet gets the how-to.
    LevelManager* level = LevelManager::Instance();
    if (_openOnFirstField && level && level->Level() == 1) Open();
}

void UIDialogueOpener::Open() {
    if (SceneObject* d = _dialogue.Get(); d && !d->ActiveSelf()) d->SetActive(true);
}

MF_REFLECT(UIDialogueOpener) {
    MF_FIELD(_dialogue);
    MF_FIELD(_openOnFirstField);
    MF_METHOD(Open);
}

}  // namespace mf
