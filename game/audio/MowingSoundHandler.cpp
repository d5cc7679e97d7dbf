/*
 * Copies the character's mowing state to the loop handler on the same object every update; with no
 * character the loop is switched off, with no level it keeps its last state.
 */
#include "game/audio/MowingSoundHandler.h"

#include "engine/scene/SceneObject.h"
#include "game/level/LevelManager.h"
#include "game/player/CharacterControll.h"

namespace mf {

void MowingSoundHandler::OnCreate() { _loopSound = GetObject().FindComponent<LoopSoundHandler>(); }

void MowingSoundHandler::OnUpdate() {
    LoopSoundHandler* loop = _loopSound.Get();
    LevelManager* level = LevelManager::Instance();
    if (!loop || !level) return;
    const CharacterControll* character = level->Character.Get();
    loop->SwitchOn = character && character->IsMowing;
}

MF_REFLECT(MowingSoundHandler) {}

}  // namespace mf
