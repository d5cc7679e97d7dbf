// One-finger steering and the camera that follows the character. Lives on the camera rig, whose
// children are the game cameras; the rig's rotation is scene data and stays as designed.
//
// A press anywhere outside the UI (a finger, or the mouse button where no finger is down) places the
// floating joystick under it; dragging away steers along the drag turned by 45 degrees, because the
// rig looks at the field diagonally. With no press, the keyboard's arrows / WASD or a gamepad's left
// stick steer through the same turn, so a screen direction means the same world direction whatever
// the device.
#pragma once

#include <vector>

#include "engine/core/Curve.h"
#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "game/level/LevelManager.h"

namespace mf {

class Camera;
class CharacterControll;
class UIJoyStick;

class PlayerInput : public Component {
    MF_TYPE(PlayerInput)
public:
    // Stick values this short (a tenth of the joystick radius) do not steer.
    static constexpr float DEAD_ZONE = 0.1f;
    static constexpr float FOOT_CAMERA_SPEED = 2.0f;
    static constexpr float MOUNT_CAMERA_SPEED = 3.0f;
    static constexpr float FOOT_FIELD_OF_VIEW = 65.0f;
    static constexpr float MOUNT_FIELD_OF_VIEW = 75.0f;
    static constexpr float FIELD_OF_VIEW_CHANGE_TIME = 0.7f;
    // The camera leads along the character-to-first-child offset, more the faster it runs.
    static constexpr float LEAD_AT_REST = 1.2f;
    static constexpr float LEAD_PER_SPEED = 1.2f;

    // The world direction for a stick value (x right, y up the screen), turned by 45 degrees about
    // the up axis and made unit length; false inside the dead zone.
    static bool SteerDirection(Vec2 stick, Vec3& direction);

    // The booster mounts (true) or dismounts (false) the character.
    void OnMountGrassCutter(bool value);

    void OnStart() override;
    void OnUpdate() override;

private:
    void FollowCamera(float dt);
    // A finger or the held mouse that is not over the UI, in screen pixels.
    bool ReadPointer(Vec2& position) const;
    bool ReadTouch(Vec2& position) const;
    bool ReadMouse(Vec2& position) const;
    // Arrows / WASD, else the gamepad's left stick.
    static Vec2 ReadKeysOrStick();
    void Steer(Vec2 stick);
    Routine ChangeFieldOfView(float target);
    void SetFieldOfView(float degrees);

    float _cameraSpeed = FOOT_CAMERA_SPEED;
    Curve _cameraHeight;
    Ref<UIJoyStick> _joyStick;
    Ref<CharacterControll> _character;
    Vec3 _cameraOffSet;
    std::vector<Ref<Camera>> _cameras;
    bool _isBegunTouch = true;
};

}  // namespace mf
