#include "game/mowing/GrassPusher.h"

#include "engine/render/MeshDrawer.h"
#include "engine/scene/SceneObject.h"

namespace mf {

void GrassPusher::OnCreate() {
    // Every pusher writes its own velocity, so it needs a material of its own.
    if (MeshDrawer* renderer = GetObject().FindComponent<MeshDrawer>(); renderer && renderer->GetMaterial())
        _material = renderer->SharedMaterial();
    _lastPosition = GetTransform().Position();
}

void GrassPusher::OnAfterUpdate() {
    Transform& transform = GetTransform();
    const Vec3 position = transform.Position();
    if (_material) _material->SetVector("_Velocity", Vec4(position - _lastPosition, 0));
    transform.SetRotation(Quat::Identity());
    _lastPosition = position;
}

MF_REFLECT(GrassPusher) {}

}  // namespace mf
