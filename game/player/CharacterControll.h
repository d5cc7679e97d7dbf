// The player character: the hub of the player. Input writes the direction it should head for, the
// mowing particles tell it whether it is cutting, the grass volumes whether it stands on grass; it
// turns and runs towards the wanted direction, lets that direction die away once the player lets go,
// drives the walk animation, stays on the ground plane, grows its saws as grass falls and shrinks
// them when an obstacle is hit, and switches between walking with the saw and riding the vehicle.
//
// Frame order: saws first (they follow the grass cut since the previous frame), then turn and move,
// then the direction decays, then the animation and the ground clamp.
#pragma once

#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "game/level/RunCharacter.h"

namespace mf {

class Animator;
class AudioSource;
class CharacterMover;
class SceneObject;

// How fast the character turns and runs, on foot or mounted, while cutting or not.
struct MovmentParams {
    MF_STRUCT(MovmentParams)
    // Turn rate factors, per second: the share of the remaining turn covered each second.
    float NormalRotationSpeed = 0;
    float MowingRotationSpeed = 0;
    // World units per second at full stick.
    float NormalSpeedFactor = 0;
    float MowingSpeedFactor = 0;
};

class CharacterControll : public RunCharacter {
    MF_TYPE(CharacterControll)
public:
    // The riding vehicle ignores whether it cuts: it always turns and runs this fast.
    static constexpr float MOUNT_ROTATION_SPEED = 4.0f;
    static constexpr float MOUNT_SPEED_FACTOR = 15.0f;
    // Leaving the vehicle hands the player the largest saw.
    static constexpr float MAX_SAW_SCALE = 2.0f;
    static constexpr float MIN_GROWN_SAW_SCALE = 0.5f;
    // A hit never shrinks the saw below its starting size.
    static constexpr float MIN_SHRUNK_SAW_SCALE = 1.0f;
    static constexpr float SAW_SHRINK_STEP = 0.1f;

    // Wanted direction of travel in world space, horizontal; its length is the wanted share of full
    // speed. Writers put a unit vector here every frame while steering.
    Vec3 TargetDirection;
    bool IsMount = false;
    // The character's own voice: its steps, the mower and the level's effects play here.
    Ref<mf::AudioSource> AudioSource;
    bool OnGrass = false;
    bool IsMowing = false;

    // Length of TargetDirection at the start of this frame's update, before it decayed.
    float Speed() const { return _speed; }
    float GetSawScaleValue() const { return _sawScaleValue; }

    // A cut obstacle or a crushed crate blunts the saws.
    void OnSawShrink();
    // The booster starts (true) or ends (false).
    void OnMountGrassCutter(bool value);

    void JoinRun(LevelManager& level) override;
    void OnStart() override;
    void OnUpdate() override;
    // The saws follow the grass the level manager counted this frame.
    void OnAfterUpdate() override;

private:
    void UpdateSawScale(float dt);
    void TurnAndMove(float dt);
    float CurrentGrassLeft() const;

    float _speed = 0;
    std::vector<Ref<SceneObject>> _grassCutters;  // 0: the cutter carried on foot, 1: the vehicle
    MovmentParams _movmentParams;
    float _stopAcceleration = 1;
    std::vector<Ref<SceneObject>> _saws;  // 0 is the one carried on foot, hidden while mounted
    float _sawScaleSpeed = 1;
    Ref<Animator> _animator;
    Ref<CharacterMover> _controller;
    int _speedID = 0;
    int _seatedID = 0;  // the animator's "Seated", which puts the rider in the seat pose
    std::vector<Vec3> _sawsDefualtScale;
    MovmentParams _defualtMovementParams;
    float _sawScaleValue = 1;
    float _lastGrassLeft = 1;
};

}  // namespace mf
