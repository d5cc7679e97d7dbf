// Static scenery merged into one mesh per material: a small sector looks the same merged and not,
// before and after its root moves, and takes fewer draw calls.
#include <gtest/gtest.h>

#include "engine/render/Light.h"
#include "engine/render/StaticMerge.h"
#include "tests/engine/gl/GLFixture.h"

namespace mf {
namespace {

class StaticMergeTest : public GLTest {
protected:
    // A sector of lit scenery: posts and a plinth of one material (two meshes, turned and unevenly
    // scaled, one nested under another part), two rims of another (copies of one mesh), a lamp of
    // a third material on its own, partly out of view, and one unlit sign.
    void BuildSector() {
        root = scene->CreateObject("Sector");
        root->GetTransform().SetPositionAndRotation({0.3f, -0.4f, 0.5f}, Quat::Euler(0, 25, 0));
        auto stone = MakeMaterial("lit", {0.7f, 0.6f, 0.5f, 1});
        auto rim = MakeMaterial("lit", {0.2f, 0.5f, 0.8f, 1});
        auto lamp = MakeMaterial("lit", {0.9f, 0.9f, 0.3f, 1});
        auto sign = MakeMaterial("unlit", {0.8f, 0.2f, 0.2f, 1});
        const std::shared_ptr<Mesh> ring = Mesh::Cylinder(24);
        SceneObject* plinth =
            Part("Plinth", root, Mesh::Cube(), {0, -0.5f, 0}, Quat::Euler(0, 10, 0), {2.5f, 0.3f, 1.2f}, stone);
        Part("PostLeft", plinth, Mesh::Cylinder(), {-0.35f, 2.2f, 0}, Quat::Euler(0, 0, 8), {0.1f, 3, 0.2f}, stone);
        Part("PostRight", root, Mesh::Cylinder(), {0.9f, 0.2f, 0.1f}, Quat::Euler(15, 0, 0), {0.25f, 1.1f, 0.25f},
             stone);
        Part("RimLeft", root, ring, {-0.8f, 0.4f, -0.2f}, Quat::Euler(70, 0, 0), {0.6f, 0.2f, 0.6f}, rim);
        Part("RimRight", root, ring, {0.2f, 0.7f, -0.3f}, Quat::Euler(60, 30, 0), {0.5f, 0.3f, 0.5f}, rim);
        Part("Lamp", root, Mesh::Cylinder(), {-2.2f, 0.8f, 0.3f}, Quat::Identity(), {0.3f, 0.6f, 0.3f}, lamp);
        Part("Sign", root, Mesh::Cube(), {0.0f, 1.1f, 0.4f}, Quat::Euler(0, -20, 0), {0.8f, 0.4f, 0.1f}, sign);
        sun = scene->CreateObject("Sun");
        sun->AddComponent<Light>()->AmbientColor = {0.2f, 0.2f, 0.25f, 1};
        sun->GetTransform().SetRotation(Quat::Euler(35, 50, 0));
    }

    SceneObject* Part(const char* name, SceneObject* parent, std::shared_ptr<Mesh> mesh, Vec3 position, Quat rotation,
                      Vec3 scale, std::shared_ptr<Material> material) {
        SceneObject* o = scene->CreateObject(name, parent);
        o->GetTransform().SetLocalPosition(position);
        o->GetTransform().SetLocalRotation(rotation);
        o->GetTransform().SetLocalScale(scale);
        o->AddComponent<MeshFilter>()->Geometry = std::move(mesh);
        parts.push_back(o->AddComponent<MeshDrawer>());
        parts.back()->SetSharedMaterial(std::move(material));
        return o;
    }

    // The picture and its draw calls.
    std::vector<Rgba> Shoot(int& drawCalls) {
        Frame();
        drawCalls = renderer->LastFrame().DrawCalls;
        return target->Pixels();
    }

    static int Differing(const std::vector<Rgba>& a, const std::vector<Rgba>& b) {
        int differing = 0;
        for (size_t p = 0; p < a.size(); ++p) differing += Near(a[p], b[p]) ? 0 : 1;
        return differing;
    }

    void SetUp() override {
        GLTest::SetUp();
        if (HasFatalFailure()) return;
        target = Target();
        AddCamera({0, 0.5f, -4}, target, CameraClear::SolidColor, Quat::Euler(8, 0, 0));
    }

    std::shared_ptr<RenderTexture> target;
    SceneObject* root = nullptr;
    SceneObject* sun = nullptr;
    std::vector<MeshDrawer*> parts;
};

TEST_F(StaticMergeTest, AMergedSectorLooksTheSameBeforeAndAfterItMovesWithFewerDraws) {
    struct Case {
        const char* name;
        bool mergeCopiesOfOneMesh;
        int merged;  // parts drawn by merged meshes
        int meshes;
    };
    const Case cases[] = {
        {"copies left to instancing", false, 3, 1},  // the stone parts; the two rims stay copies
        {"copies merged too", true, 5, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (root) {
            root->Destroy();
            sun->Destroy();
            parts.clear();
            Frame();
        }
        BuildSector();
        int unmergedDraws = 0, mergedDraws = 0, movedUnmergedDraws = 0, movedMergedDraws = 0;
        const std::vector<Rgba> unmerged = Shoot(unmergedDraws);
        root->GetTransform().SetPositionAndRotation({-0.5f, -0.2f, 0.8f}, Quat::Euler(0, -40, 0));
        const std::vector<Rgba> movedUnmerged = Shoot(movedUnmergedDraws);
        root->GetTransform().SetPositionAndRotation({0.3f, -0.4f, 0.5f}, Quat::Euler(0, 25, 0));

        const StaticMergeResult result = MergeStaticRenderers(*root, parts, c.mergeCopiesOfOneMesh);
        EXPECT_EQ(result.Merged, c.merged);
        EXPECT_EQ(result.Meshes, c.meshes);
        const std::vector<Rgba> merged = Shoot(mergedDraws);
        EXPECT_EQ(Differing(unmerged, merged), 0);
        EXPECT_LT(mergedDraws, unmergedDraws);
        // The merged meshes belong to the root: they go where it goes.
        root->GetTransform().SetPositionAndRotation({-0.5f, -0.2f, 0.8f}, Quat::Euler(0, -40, 0));
        const std::vector<Rgba> movedMerged = Shoot(movedMergedDraws);
        EXPECT_EQ(Differing(movedUnmerged, movedMerged), 0);
        EXPECT_NE(Differing(merged, movedMerged), 0);  // it did move

        // Only drawing changed: the parts keep their objects and components, their renderers are off.
        int off = 0;
        for (MeshDrawer* part : parts) off += part->Enabled() ? 0 : 1;
        EXPECT_EQ(off, c.merged);
        SceneObject* post = scene->Find("Sector/Plinth/PostLeft");
        ASSERT_NE(post, nullptr);
        EXPECT_NE(post->FindComponent<MeshFilter>()->Geometry, nullptr);
        EXPECT_TRUE(parts.back()->Enabled());  // the sign's material is its own
    }
}

TEST_F(StaticMergeTest, PartsOutsideTheRootOrWithoutAMeshAreLeftAlone) {
    BuildSector();
    SceneObject* outside = scene->CreateObject("Elsewhere");
    outside->AddComponent<MeshFilter>()->Geometry = Mesh::Cube();
    auto* stray = outside->AddComponent<MeshDrawer>();
    stray->SetSharedMaterial(parts.front()->SharedMaterial());
    SceneObject* empty = scene->CreateObject("Empty", root);
    empty->AddComponent<MeshFilter>();
    auto* bare = empty->AddComponent<MeshDrawer>();
    bare->SetSharedMaterial(parts.front()->SharedMaterial());
    std::vector<MeshDrawer*> asked = parts;
    asked.push_back(stray);
    asked.push_back(bare);
    asked.push_back(nullptr);
    asked.push_back(parts.front());  // named twice: merged once
    const StaticMergeResult result = MergeStaticRenderers(*root, asked, false);
    EXPECT_EQ(result.Merged, 3);
    EXPECT_TRUE(stray->Enabled());
    EXPECT_TRUE(bare->Enabled());
    const Mesh* mesh = scene->Find("Sector/Merged lit 0")->FindComponent<MeshFilter>()->Geometry.get();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->TriangleCount(), Mesh::Cube()->TriangleCount() + 2 * Mesh::Cylinder()->TriangleCount());
}

}  // namespace
}  // namespace mf
