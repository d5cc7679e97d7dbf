/*
 * Works out a camera's matrices, pixel sizes and rays from its present transform, fields and
 * target, and keeps the scene's listener in step with the main camera. A world point passes
 * through the view and projection matrices, bundled by Projection(), to become pixels plus a
 * depth. ScreenToWorld goes back by trigonometry on the field of view instead of inverting those
 * matrices, so a change to one path has to be matched in the other.
 */
#include "engine/render/Camera.h"

#include "engine/scene/Scene.h"

namespace mf {

// The text is translated once, here, so it overwrites a ClearMode set earlier, and later edits to
// Clear have no effect. Unknown text falls back to a solid colour.
void Camera::OnCreate() {
    if (Clear == "depth")
        ClearMode = CameraClear::DepthOnly;
    else if (Clear == "nothing")
        ClearMode = CameraClear::Nothing;
    else
        ClearMode = CameraClear::SolidColor;
}

void Camera::OnEnable() {
    if (IsMain) GetScene().SetListenerObject(&GetObject());
}

// IsMain may be set after the camera was enabled (code that builds a scene by hand).
void Camera::OnStart() { OnEnable(); }

// Another main camera may have taken over the listener since; it is cleared only while it is still
// this camera's object.
void Camera::OnDisable() {
    if (GetScene().ListenerObject() == &GetObject()) GetScene().SetListenerObject(nullptr);
}

namespace {
// Depth first, a parent before its children; an inactive object rules out its whole subtree.
Camera* FindMain(const SceneObject& o) {
    if (!o.ActiveInHierarchy()) return nullptr;
    for (int i = 0; i < o.ComponentCount(); ++i)
        if (auto* c = dynamic_cast<Camera*>(o.ComponentAt(i)); c && c->IsMain && c->Enabled()) return c;
    for (int i = 0; i < o.ChildCount(); ++i)
        if (Camera* c = FindMain(*o.Child(i))) return c;
    return nullptr;
}
}  // namespace

Camera* Camera::Main() {
    Scene* scene = Scene::Active();
    if (!scene) return nullptr;
    for (int i = 0; i < scene->RootCount(); ++i)
        if (Camera* c = FindMain(*scene->Root(i))) return c;
    return nullptr;
}

// Without a target a camera draws the screen; a template's camera (outside any scene) has the default size.
int Camera::PixelWidth() const {
    if (TargetTexture) return TargetTexture->Width();
    const Scene* scene = GetObject().GetScenePtr();
    return scene ? scene->Screen().Width : ScreenSize{}.Width;
}

int Camera::PixelHeight() const {
    if (TargetTexture) return TargetTexture->Height();
    const Scene* scene = GetObject().GetScenePtr();
    return scene ? scene->Screen().Height : ScreenSize{}.Height;
}

Mat4 Camera::ViewMatrix() const {
    // world to camera: undo the camera's position and rotation, ignoring its scale
    return Mat4::TRS(GetTransform().Position(), GetTransform().Rotation(), Vec3::One()).Inverse();
}

Mat4 Camera::ProjectionMatrix() const { return Mat4::Perspective(FieldOfView, Aspect(), NearClip, FarClip); }

// Maps -1..1 to 0..size, so 0 on a 1920 pixel wide target lands at 960. The z returned is the view
// distance, not projected depth, which is what ScreenToWorld expects back.
Vec3 ScreenProjection::Project(Vec3 world) const {
    const Vec3 view = View.MultiplyPoint(world);
    const Vec3 ndc = Projection.MultiplyPoint(view);
    return {(ndc.x + 1) * 0.5f * Width, (ndc.y + 1) * 0.5f * Height, view.z};
}

ScreenProjection Camera::Projection() const {
    return {ViewMatrix(), ProjectionMatrix(), static_cast<float>(PixelWidth()), static_cast<float>(PixelHeight())};
}

Vec3 Camera::WorldToScreen(Vec3 world) const { return Projection().Project(world); }

// At distance z the view reaches tanHalf * z above and below the axis: with 60 degrees and z = 10
// that is about 5.77 units, times the aspect sideways.
Vec3 Camera::ScreenToWorld(Vec3 screen) const {
    float tanHalf = std::tan(FieldOfView * DEG2RAD * 0.5f);
    float nx = screen.x / static_cast<float>(PixelWidth()) * 2 - 1;
    float ny = screen.y / static_cast<float>(PixelHeight()) * 2 - 1;
    Vec3 view{nx * tanHalf * Aspect() * screen.z, ny * tanHalf * screen.z, screen.z};
    return GetTransform().Position() + GetTransform().Rotation() * view;
}

// The ray starts on the near plane, not at the camera. NearClip has to be above zero, or both
// points coincide and leave no direction.
Ray Camera::ScreenRay(Vec2 screen) const {
    Vec3 nearPoint = ScreenToWorld({screen.x, screen.y, NearClip});
    Vec3 origin = GetTransform().Position();
    return {nearPoint, (nearPoint - origin).Normalized()};
}

MF_REFLECT(Camera) {
    MF_FIELD(FieldOfView);
    MF_FIELD(NearClip);
    MF_FIELD(FarClip);
    MF_FIELD(CullingMask);
    MF_FIELD(Clear);
    MF_FIELD(BackgroundColor);
    MF_FIELD(TargetTexture);
    MF_FIELD(Depth);
    MF_FIELD(IsMain);
    MF_FIELD(OverUI);
}

}  // namespace mf
