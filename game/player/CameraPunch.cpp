/*
 * Punch starts a countdown, and each update with time left turns the remainder into the camera's
 * local offset.
 */
#include "game/player/CameraPunch.h"

#include <algorithm>

#include "engine/scene/SceneObject.h"

namespace mf {

void CameraPunch::Punch() {
    if (!_riding) _left = _duration;
}

void CameraPunch::OnMountGrassCutter(bool value) {
    _riding = value;
    if (value) _left = 0;
}

void CameraPunch::OnUpdate() {
    if (_left <= 0) return;
    _left = std::max(0.0f, _left - GetTime().FrameTime);
    // Towards the view and a touch down, easing back to rest.
    const float k = _duration > 0 ? _left / _duration : 0;
    // Squaring k makes the return fast at first: halfway, k = 0.5, an offset of 0.06 is down to
    // 0.015.
    GetTransform().SetLocalPosition(Vec3{0, -0.35f, 1}.Normalized() * (_distance * k * k));
}

MF_REFLECT(CameraPunch) {
    MF_FIELD(_distance);
    MF_FIELD(_duration);
    MF_METHOD(Punch);
    MF_METHOD(OnMountGrassCutter);
}

}  // namespace mf
