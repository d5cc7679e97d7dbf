/*
 * Each frame moves the camera rig towards the character, then turns one source of input into the
 * character's TargetDirection. A press outside the UI goes first and passes through the joystick,
 * which turns a screen position into a stick value; with no such press, the keys or the gamepad
 * supply that value directly. Both paths end in Steer, so they share the dead zone and the 45
 * degree turn. The character, the camera offset and the camera list are gathered once in OnStart,
 * and the rest of the code relies on them.
 */
#include "game/player/PlayerInput.h"

#include <algorithm>
#include <cmath>

#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/UISystem.h"
#include "game/core/FrameStage.h"
#include "game/player/CharacterControll.h"
#include "game/player/UIJoyStick.h"

namespace mf {

namespace {

constexpr float TURN_COS = 0.70710678f;  // cos 45°
constexpr float TURN_SIN = 0.70710678f;  // sin 45°

}  // namespace

// The stick's y becomes world z before the turn: stick (0, 1) gives about (0.71, 0, 0.71), and (1,
// 0) gives (0.71, 0, -0.71). The length is lost, so half a push and a full push steer alike. On
// false, `direction` is left untouched.
bool PlayerInput::SteerDirection(Vec2 stick, Vec3& direction) {
    const Vec3 ground{stick.x, 0.0f, stick.y};
    if (ground.Length() <= DEAD_ZONE) return false;
    const Vec3 turned{ground.x * TURN_COS + ground.z * TURN_SIN, 0.0f, -ground.x * TURN_SIN + ground.z * TURN_COS};
    direction = turned.Normalized();
    return true;
}

void PlayerInput::OnStart() {
    std::vector<Camera*> cameras;
    GetObject().FindComponentsInChildren<Camera>(cameras);
    _cameras.clear();
    for (Camera* camera : cameras)
        if (camera->Enabled()) _cameras.emplace_back(camera);
    if (LevelManager* manager = LevelManager::Instance()) _character = manager->Character;
    // The offset is taken from where the scene places the rig and the character, so moving either
    // before this point changes the framing for the whole game.
    if (CharacterControll* character = _character.Get())
        _cameraOffSet = GetTransform().Position() - character->GetTransform().Position();
}

void PlayerInput::OnUpdate() {
    FollowCamera(GetTime().FrameTime);

    Vec2 pointer;
    if (!ReadPointer(pointer)) {
        // The flag is true while no press is being followed, so the joystick is switched off once
        // per release and not on every idle frame.
        if (!_isBegunTouch) {
            _isBegunTouch = true;
            if (UIJoyStick* joyStick = _joyStick.Get()) joyStick->SwithcOff();
        }
        Steer(ReadKeysOrStick());
        return;
    }
    UIJoyStick* joyStick = _joyStick.Get();
    if (!joyStick) return;
    const Vec3 position{pointer.x, pointer.y, 0.0f};
    // SwithcOn has to run before UpdatePosition: it puts the base under the finger, so the first
    // frame of a press measures a zero offset and does not steer.
    if (_isBegunTouch) {
        _isBegunTouch = false;
        joyStick->SwithcOn(position);
    }
    const Vec3 stick = joyStick->UpdatePosition(position);
    Steer({stick.x, stick.y});
}

void PlayerInput::Steer(Vec2 stick) {
    CharacterControll* character = _character.Get();
    Vec3 direction;
    // Inside the dead zone the character keeps its previous TargetDirection; nothing here clears
    // it.
    if (character && SteerDirection(stick, direction)) character->TargetDirection = direction;
}

void PlayerInput::FollowCamera(float dt) {
    CharacterControll* character = _character.Get();
    if (!character) return;
    const float pullBack = character->IsMount ? 1.0f : _cameraHeight.Evaluate(character->GetSawScaleValue());
    const float lead = LEAD_AT_REST + LEAD_PER_SPEED * character->Speed();
    const SceneObject& body = character->GetObject();
    const Vec3 c = body.GetTransform().Position();
    // Without a child, h equals c and the lead term below drops out.
    const Vec3 h = body.ChildCount() > 0 ? body.Child(0)->GetTransform().Position() : c;
    Transform& rig = GetTransform();
    // The lead stretches the body-to-child offset: at speed 0.5 the factor is 1.2 + 1.2 * 0.5 =
    // 1.8. The pull-back then shifts the target backwards along the rig's own view direction.
    const Vec3 target = c + (h - c) * lead + _cameraOffSet - rig.Forward() * pullBack;
    const Vec3 position = rig.Position();
    // Covers a share of the remaining distance: at speed 2 and a frame of 0.02 s that is 4%. The
    // clamp keeps a very long frame from overshooting the target.
    rig.SetPosition(position + (target - position) * std::clamp(_cameraSpeed * dt, 0.0f, 1.0f));
}

bool PlayerInput::ReadPointer(Vec2& position) const { return ReadTouch(position) || ReadMouse(position); }

bool PlayerInput::ReadTouch(Vec2& position) const {
    if (Input::TouchCount() == 0) return false;
    const Touch& touch = Input::GetTouch(0);
    if (GetScene().Systems().Get<UISystem>().IsPointerOverUI(touch.FingerId)) return false;
    position = touch.Position;
    return true;
}

bool PlayerInput::ReadMouse(Vec2& position) const {
    // The mouse is ignored while any finger is down, so a touch that ReadTouch refused for being
    // over the UI cannot steer as a mouse press instead.
    if (Input::TouchCount() != 0 || !Input::GetMouseButton(static_cast<int>(MouseButton::Left))) return false;
    if (GetScene().Systems().Get<UISystem>().IsPointerOverUI(UISystem::MOUSE_POINTER)) return false;
    position = Input::MousePosition();
    return true;
}

Vec2 PlayerInput::ReadKeysOrStick() {
    const Vec2 keys = Input::KeyboardDirection();
    return keys.x != 0.0f || keys.y != 0.0f ? keys : Input::GamepadLeftStick();
}

void PlayerInput::OnMountGrassCutter(bool value) {
    _cameraSpeed = value ? MOUNT_CAMERA_SPEED : FOOT_CAMERA_SPEED;
    // A change still running keeps going; the one started last ends last and has the final word.
    StartRoutine(ChangeFieldOfView(value ? MOUNT_FIELD_OF_VIEW : FOOT_FIELD_OF_VIEW));
}

// Starts from the first camera's present value, so a change begun in the middle of another
// continues without a jump. With no camera, `from` equals the target.
Routine PlayerInput::ChangeFieldOfView(float target) {
    const float from = _cameras.empty() || !_cameras[0] ? target : _cameras[0]->FieldOfView;
    for (const EasedStep step : EasedMove(FIELD_OF_VIEW_CHANGE_TIME, GetTime())) {
        SetFieldOfView(from + (target - from) * step.Progress());
        co_await NextFrame();
    }
    // Lands exactly on the target, whatever progress the last eased step reached.
    SetFieldOfView(target);
}

void PlayerInput::SetFieldOfView(float degrees) {
    for (const Ref<Camera>& camera : _cameras)
        if (Camera* c = camera.Get()) c->FieldOfView = degrees;
}

MF_REFLECT(PlayerInput) {
    // The rig takes the character from the level manager, so it starts after it.
    t.Stage(FrameStage::Input);
    MF_FIELD(_cameraHeight);
    MF_FIELD(_joyStick);
    MF_METHOD(OnMountGrassCutter);
}

}  // namespace mf
