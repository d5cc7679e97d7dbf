// The effect sounds of a level: cuts, crate crushes, carrot slices and assembly, pressure plates, the
// saw shrinking and the level being cleared. Each operation answers an event channel through a
// listener in the scene and plays its clip set once, most of them as a placed sound in front of the
// main camera, so they are heard at the same level wherever on the field they happen.
#pragma once

#include <memory>

#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "game/audio/AudioClipsData.h"

namespace mf {

class AudioSource;
class Camera;
class CharacterControll;

class LevelSoundsHandler : public Component {
    MF_TYPE(LevelSoundsHandler)
public:
    // Slicing, assembly and wood cuts always sound this close to the camera.
    static constexpr float NEAR_DISTANCE = 1.0f;

    void OnSawShrink();
    void OnLevelClear();
    void OnSlice();
    void OnAssembly();
    void OnFenceCut();
    void OnWoodCut();
    void OnCeramicCut();
    void OnCrateCrush();
    void OnPlateOn();
    void OnPlateOff();

    void OnCreate() override;

    // The point `distance` in front of the main camera, now (the origin without a camera).
    Vec3 CameraPoint(float distance);

private:
    void PlayInFront(AudioClipsData* set, float distance);
    // The character and camera may not exist yet when this object first becomes active.
    void FindCharacter();

    float _distanceToCamera = 0;
    std::shared_ptr<AudioClipsData> _coin;
    std::shared_ptr<AudioClipsData> _clear;
    std::shared_ptr<AudioClipsData> _slicing;
    std::shared_ptr<AudioClipsData> _assembly;
    std::shared_ptr<AudioClipsData> _fenceCut;
    std::shared_ptr<AudioClipsData> _woodCut;
    std::shared_ptr<AudioClipsData> _ceramicCut;
    std::shared_ptr<AudioClipsData> _crateCrush;
    std::shared_ptr<AudioClipsData> _plateOn;
    std::shared_ptr<AudioClipsData> _plateOff;
    Ref<CharacterControll> _character;
    Ref<AudioSource> _audioSource;
    Ref<Camera> _mainCamera;
};

}  // namespace mf
