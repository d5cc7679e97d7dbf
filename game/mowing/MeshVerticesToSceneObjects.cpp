/*
 * Walks the vertices of the object's own mesh once at start and leaves one child object at each
 * vertex's place in the world.
 */
#include "game/mowing/MeshVerticesToSceneObjects.h"

#include "engine/core/Log.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshDrawer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

namespace mf {

void MeshVerticesToSceneObjects::OnStart() {
    SceneObject& self = GetObject();
    const MeshFilter* filter = self.FindComponent<MeshFilter>();
    if (!filter || !filter->Geometry) return;
    Log().warn("Delete this!");
    const Transform& transform = GetTransform();
    for (const Vec3& vertex : filter->Geometry->Vertices()) {
        SceneObject* marker = GetScene().CreateObject(MARKER_NAME);
        // Vertices are in the mesh's local space, hence the trip through this object's transform.
        marker->GetTransform().SetPosition(transform.PointToWorld(vertex));
        marker->SetParent(&self, true);
    }
}

MF_REFLECT(MeshVerticesToSceneObjects) {}

}  // namespace mf
