/*
 * Turns level events into one-shot sounds along two paths. Most handlers pass a clip set and a
 * distance to PlayInFront, which places the sound at a point worked out from the camera at that
 * moment, while OnLevelClear plays on the character's own sound source. The references to the
 * character, its source and the camera are kept once found, and a failed lookup is tried again on
 * a later call.
 */
#include "game/audio/LevelSoundsHandler.h"

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/render/Camera.h"
#include "engine/scene/SceneObject.h"
#include "game/level/LevelManager.h"
#include "game/player/CharacterControll.h"

namespace mf {

void LevelSoundsHandler::OnCreate() {
    FindCharacter();
    AudioSystem* audio = GetScene().Systems().Find<AudioSystem>();
    // The raw pointers are borrowed from the shared_ptr fields, which outlive the loop; a set that
    // was not assigned is null and is skipped.
    for (AudioClipsData* set : {_coin.get(), _clear.get(), _slicing.get(), _assembly.get(), _fenceCut.get(),
                                _woodCut.get(), _ceramicCut.get(), _crateCrush.get(), _plateOn.get(), _plateOff.get()})
        if (set) set->Preload(audio);
}

// The character has to be resolved before the source, because the source is reached through it.
// Only empty references are looked up, so a repeated call fills in what an earlier one missed.
void LevelSoundsHandler::FindCharacter() {
    if (!_character)
        if (LevelManager* level = LevelManager::Instance()) _character = level->Character;
    if (!_audioSource)
        if (CharacterControll* character = _character.Get()) _audioSource = character->AudioSource;
    if (!_mainCamera) _mainCamera = Camera::Main();
}

Vec3 LevelSoundsHandler::CameraPoint(float distance) {
    if (!_mainCamera) _mainCamera = Camera::Main();
    Camera* camera = _mainCamera.Get();
    if (!camera) return {};
    const Transform& t = camera->GetTransform();
    // With the camera at (0, 10, 0), a forward direction of (0, 0, 1) and a distance of 1, the
    // point is (0, 10, 1).
    return t.Position() + t.Forward() * distance;
}

void LevelSoundsHandler::PlayInFront(AudioClipsData* set, float distance) {
    if (set) set->PlayAtPoint(CameraPoint(distance), GetScene().Systems().Find<AudioSystem>());
}

void LevelSoundsHandler::OnSawShrink() { PlayInFront(_coin.get(), _distanceToCamera); }
void LevelSoundsHandler::OnFenceCut() { PlayInFront(_fenceCut.get(), _distanceToCamera); }
void LevelSoundsHandler::OnCeramicCut() { PlayInFront(_ceramicCut.get(), _distanceToCamera); }
void LevelSoundsHandler::OnCrateCrush() { PlayInFront(_crateCrush.get(), _distanceToCamera); }
void LevelSoundsHandler::OnPlateOn() { PlayInFront(_plateOn.get(), _distanceToCamera); }
void LevelSoundsHandler::OnPlateOff() { PlayInFront(_plateOff.get(), _distanceToCamera); }
void LevelSoundsHandler::OnSlice() { PlayInFront(_slicing.get(), NEAR_DISTANCE); }
void LevelSoundsHandler::OnAssembly() { PlayInFront(_assembly.get(), NEAR_DISTANCE); }
void LevelSoundsHandler::OnWoodCut() { PlayInFront(_woodCut.get(), NEAR_DISTANCE); }

void LevelSoundsHandler::OnLevelClear() {
    FindCharacter();
    AudioSource* source = _audioSource.Get();
    // Tested before GetClip, so without a source the set does not move on to its next clip.
    if (!source || !_clear) return;
    if (std::shared_ptr<AudioClip> clip = _clear->GetClip(*source)) source->PlayOnTop(clip);
}

// The character, source and camera references are not listed, since they are found at run time.
MF_REFLECT(LevelSoundsHandler) {
    MF_FIELD(_distanceToCamera);
    MF_FIELD(_coin);
    MF_FIELD(_clear);
    MF_FIELD(_slicing);
    MF_FIELD(_assembly);
    MF_FIELD(_fenceCut);
    MF_FIELD(_woodCut);
    MF_FIELD(_ceramicCut);
    MF_FIELD(_crateCrush);
    MF_FIELD(_plateOn);
    MF_FIELD(_plateOff);
    MF_METHOD(OnSawShrink);
    MF_METHOD(OnLevelClear);
    MF_METHOD(OnSlice);
    MF_METHOD(OnAssembly);
    MF_METHOD(OnFenceCut);
    MF_METHOD(OnWoodCut);
    MF_METHOD(OnCeramicCut);
    MF_METHOD(OnCrateCrush);
    MF_METHOD(OnPlateOn);
    MF_METHOD(OnPlateOff);
}

}  // namespace mf
