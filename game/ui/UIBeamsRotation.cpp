/*
 * Adds a small turn about z to the graphic's own rotation each frame, scaled by frame time: at
 * speed 10, a 0.02 s frame adds 0.2 degrees.
 */
#include "game/ui/UIBeamsRotation.h"

#include "engine/scene/SceneObject.h"
#include "engine/ui/UIRect.h"

namespace mf {

void UIBeamsRotation::OnCreate() { _rect = GetObject().FindComponent<UIRect>(); }

void UIBeamsRotation::OnUpdate() {
    UIRect* rect = _rect.Get();
    if (!rect) return;
    Transform& t = rect->GetTransform();
    t.SetLocalRotation(t.LocalRotation() * Quat::AxisAngle(Vec3{0, 0, 1}, _speed * GetTime().FrameTime));
}

MF_REFLECT(UIBeamsRotation) { MF_FIELD(_speed); }

}  // namespace mf
