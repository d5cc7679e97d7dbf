/*
 * Plays one footstep per animation event, picking the clip set from the character's ground state
 * at that moment. The character is looked up only in OnCreate, so if none is found there, later
 * steps stay silent.
 */
#include "game/audio/StepSoundsHandler.h"

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/scene/SceneObject.h"
#include "game/player/CharacterControll.h"

namespace mf {

void StepSoundsHandler::OnCreate() {
    _character = GetObject().FindComponent<CharacterControll>();
    AudioSystem* audio = GetScene().Systems().Find<AudioSystem>();
    if (_grassFootSteps) _grassFootSteps->Preload(audio);
    if (_concreteFootSteps) _concreteFootSteps->Preload(audio);
}

void StepSoundsHandler::FootStepEvent() {
    CharacterControll* character = _character.Get();
    if (!character) return;
    AudioSource* source = character->AudioSource.Get();
    AudioClipsData* set = character->OnGrass ? _grassFootSteps.get() : _concreteFootSteps.get();
    // A missing set has no fallback: with only grass clips assigned, steps on hard ground make no
    // sound.
    if (!source || !set) return;
    if (std::shared_ptr<AudioClip> clip = set->GetClip(*source)) source->PlayOnTop(clip);
}

MF_REFLECT(StepSoundsHandler) {
    MF_FIELD(_grassFootSteps);
    MF_FIELD(_concreteFootSteps);
    MF_METHOD(FootStepEvent);
}

}  // namespace mf
