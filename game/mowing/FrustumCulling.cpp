#include "game/mowing/FrustumCulling.h"

#include "engine/physics/BoxCollider.h"
#include "engine/render/MeshDrawer.h"
#include "engine/scene/Scene.h"
#include "game/mowing/InGrassTrigger.h"

namespace mf {

void FrustumCulling::OnStart() {
    const MeshFilter* holder = GetObject().FindComponent<MeshFilter>();
    if (!holder || !holder->Geometry) return;
    // The grass object is only ever translated, so the mesh's own bounds plus its position place it.
    const Box3& bounds = holder->Geometry->Bounds();

    SceneObject* volume = GetScene().CreateObject("GrassTrigger", &GetObject());
    volume->GetTransform().SetPosition(GetTransform().Position() + bounds.Center);
    auto* box = volume->AddComponent<BoxCollider>();
    box->SetIsTrigger(true);
    box->SetSize(bounds.Size() - Vec3{_uncoveredStrip, 0, 0});
    box->SetCenter(box->Center() - Vec3{_uncoveredStrip * 0.5f, 0, 0});
    volume->AddComponent<InGrassTrigger>();
    _volume = volume;
}

MF_REFLECT(FrustumCulling) { MF_FIELD(_uncoveredStrip); }

}  // namespace mf
