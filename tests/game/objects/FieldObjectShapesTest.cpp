// The field objects' built-in shapes: found by their scene-data names, shared, coloured per vertex,
// lit from outside and within their unit size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/render/MeshDrawer.h"
#include "engine/scene/Scene.h"
#include "game/objects/FieldObjectShapes.h"

namespace mf {
namespace {

// Triangles whose face normal (by the right-hand rule) points along their vertex normal, or with
// `opposite` against it.
int WindingAgainstNormals(const Mesh& mesh, bool opposite) {
    const auto& v = mesh.Vertices();
    const auto& t = mesh.Triangles();
    int count = 0;
    for (size_t i = 0; i + 2 < t.size(); i += 3) {
        const Vec3 face = Cross(v[t[i + 1]] - v[t[i]], v[t[i + 2]] - v[t[i]]);
        if (face.SqrLength() < 1e-12f) continue;
        const float along = Dot(face, mesh.Normals()[t[i]]);
        if (opposite ? along < 0 : along > 0) ++count;
    }
    return count;
}

TEST(FieldObjectShapes, EveryNameGivesOneSharedColouredMeshWithinItsUnitSize) {
    RegisterFieldObjectShapes();
    const std::shared_ptr<Mesh> cube = Mesh::Cube();
    const bool cubeFacesAgree = WindingAgainstNormals(*cube, false) == static_cast<int>(cube->TriangleCount());
    ASSERT_TRUE(cubeFacesAgree || WindingAgainstNormals(*cube, true) == static_cast<int>(cube->TriangleCount()));
    struct Case {
        const char* name;
        Vec3 min, max;
    };
    const Case cases[] = {{"crate", {-0.51f, -0.51f, -0.51f}, {0.51f, 0.51f, 0.51f}},
                          {"plank", {-0.51f, -0.51f, -0.51f}, {0.51f, 0.51f, 0.51f}},
                          {"carrot_slice", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
                          {"carrot_tip", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
                          {"leaf_tuft", {-0.8f, 0, -0.8f}, {0.8f, 1.01f, 0.8f}},
                          {"ring", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<Mesh> mesh = FindMeshShape(c.name);
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(FindMeshShape(c.name), mesh);  // made once
        ASSERT_EQ(mesh->Colors().size(), mesh->Vertices().size());
        ASSERT_EQ(mesh->Normals().size(), mesh->Vertices().size());
        EXPECT_GT(mesh->TriangleCount(), 8u);
        const Box3& b = mesh->Bounds();
        for (int axis = 0; axis < 3; ++axis) {
            const float lo[3] = {b.Min().x, b.Min().y, b.Min().z}, hi[3] = {b.Max().x, b.Max().y, b.Max().z};
            const float cmin[3] = {c.min.x, c.min.y, c.min.z}, cmax[3] = {c.max.x, c.max.y, c.max.z};
            EXPECT_GE(lo[axis], cmin[axis] - 1e-4f) << axis;
            EXPECT_LE(hi[axis], cmax[axis] + 1e-4f) << axis;
        }
        for (const Vec3& n : mesh->Normals()) EXPECT_NEAR(n.Length(), 1, 1e-3f);
        // Every triangle winds the way the built-in cube's do, seen from the side its normals face.
        EXPECT_EQ(WindingAgainstNormals(*mesh, cubeFacesAgree), 0);
    }
    EXPECT_EQ(FindMeshShape("teapot"), nullptr);
}

TEST(FieldObjectShapes, AFilterNamingAShapeGetsIt) {
    RegisterFieldObjectShapes();
    Scene scene;
    auto* filter = scene.CreateObject("Carrot")->AddComponent<MeshFilter>();
    filter->Shape = "carrot_slice";
    filter->OnCreate();
    EXPECT_EQ(filter->Geometry, FindMeshShape("carrot_slice"));
}

// The saw (the character's and the bonus's), its blur and the star: lying in the x-z plane so that
// a camera above sees their faces whatever their turn about y.
TEST(FieldObjectShapes, TheSawTheBlurAndTheStarLieFlatAndShowTheirFacesToACameraAbove) {
    RegisterFieldObjectShapes();
    const std::shared_ptr<Mesh> cube = Mesh::Cube();
    const bool cubeFacesAgree = WindingAgainstNormals(*cube, false) == static_cast<int>(cube->TriangleCount());
    for (const char* name : {"saw", "saw_blur", "star"}) {
        SCOPED_TRACE(name);
        Scene scene;
        auto* filter = scene.CreateObject(name)->AddComponent<MeshFilter>();
        filter->Shape = name;
        filter->OnCreate();
        ASSERT_NE(filter->Geometry, nullptr);
        const Mesh& mesh = *filter->Geometry;
        ASSERT_EQ(mesh.Colors().size(), mesh.Vertices().size());
        const Box3& b = mesh.Bounds();
        EXPECT_LE(b.Max().x, 0.52f + 1e-4f);
        EXPECT_GE(b.Min().z, -0.52f - 1e-4f);
        EXPECT_EQ(WindingAgainstNormals(mesh, cubeFacesAgree), 0);
        // Most of the surface faces up or down (the blade as the scene scales it, a twentieth as thick).
        const float thickness = std::string(name) == "saw" ? 0.05f : 1.0f;
        float flat = 0, all = 0;
        const auto& v = mesh.Vertices();
        const auto& t = mesh.Triangles();
        auto at = [&](uint32_t k) { return Vec3{v[k].x, v[k].y * thickness, v[k].z}; };
        for (size_t i = 0; i + 2 < t.size(); i += 3) {
            const Vec3 face = Cross(at(t[i + 1]) - at(t[i]), at(t[i + 2]) - at(t[i]));
            all += face.Length();
            flat += std::fabs(face.y);
        }
        EXPECT_GT(flat, 0.75f * all);
    }
    // The blade as on the saw-bonus button: a red hub at the centre, steel out to the teeth.
    const std::shared_ptr<Mesh> saw = FindMeshShape("saw");
    float hubRed = 0, rimRed = 1;
    for (size_t i = 0; i < saw->Vertices().size(); ++i) {
        const Vec3 p = saw->Vertices()[i];
        const float r = std::hypot(p.x, p.z);
        const Rgba c = saw->Colors()[i];
        if (r > 0.13f && r < 0.14f) hubRed = std::max(hubRed, c.r - c.b);
        if (r > 0.4f) rimRed = std::min(rimRed, c.r - c.b);
    }
    EXPECT_GT(hubRed, 0.5f);
    EXPECT_LT(rimRed, 0.1f);
}

}  // namespace
}  // namespace mf
