// The marker tool: one "Vertex" child per mesh vertex, at the vertex's world place.
#include "game/mowing/MeshVerticesToSceneObjects.h"

#include <gtest/gtest.h>

#include "engine/render/Mesh.h"
#include "engine/render/MeshDrawer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

namespace mf {
namespace {

TEST(MeshVerticesToSceneObjects, EveryVertexBecomesAMarkerInMeshOrder) {
    Scene scene;
    SceneObject* edge = scene.CreateObject("Edge");
    // The turn and the scale make world and local places differ, so a marker put at the raw vertex
    // in world space would fail. The last vertex, at height 0.5, ends at world height 0.5 x 2 + 1
    // = 2.
    edge->GetTransform().SetPositionAndRotation({3, 1, -2}, Quat::AxisAngle(Vec3::Up(), 90));
    edge->GetTransform().SetLocalScale({2, 2, 2});
    auto mesh = std::make_shared<Mesh>();
    mesh->SetVertices({{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0.5f, 1}});
    edge->AddComponent<MeshFilter>()->Geometry = mesh;
    edge->AddComponent<MeshVerticesToSceneObjects>();
    scene.Frame().Run(0.02f);

    // A wrong count stops the test here, before the loop indexes the children.
    ASSERT_EQ(edge->ChildCount(), 4);
    for (int i = 0; i < 4; ++i) {
        const SceneObject* marker = edge->Child(i);
        EXPECT_EQ(marker->Name(), "Vertex");
        const Vec3 expected = edge->GetTransform().PointToWorld(mesh->Vertices()[static_cast<size_t>(i)]);
        EXPECT_LT(Distance(marker->GetTransform().Position(), expected), 1e-4f) << i;
        // The local place equals the unscaled vertex because the parent's scale already acts on
        // the child.
        EXPECT_LT(Distance(marker->GetTransform().LocalPosition(), mesh->Vertices()[static_cast<size_t>(i)]), 1e-4f)
            << i;
    }
}

}  // namespace
}  // namespace mf
