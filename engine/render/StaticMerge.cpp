/*
 * Joins static renderers under one root into fewer, larger meshes to save draw calls. The parts
 * are first sorted into groups that could be drawn together; then each group that qualifies is
 * baked into the root's space and given a new object with its own filter and drawer. The original
 * drawers are switched off rather than removed, and the result counts the merged parts and the new
 * meshes.
 */
#include "engine/render/StaticMerge.h"

#include <memory>
#include <string>

#include "engine/render/MeshDrawer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

namespace mf {

namespace {

// Both pointers are borrowed: the part's filter keeps the mesh alive while the merge runs.
struct Part {
    MeshDrawer* Renderer;
    const Mesh* PartMesh;
};

// Materials are compared by address, so a drawer holding its own copy ends up in a different group
// even if the copy looks the same.
struct Group {
    const Material* GroupMaterial;
    int Layer;
    bool CastShadows;
    std::vector<Part> Parts;
};

// Normals go through the inverse transpose, unnormalised: the renderer then applies the root's own
// normal matrix, and the product is the one it applies to the part on its own.
Vec3 TransformNormal(const Mat4& inverse, Vec3 n) {
    // Reading down the columns of the inverse applies its transpose. For a part stretched by 2
    // along x, the normal (1, 1, 0) becomes (0.5, 1, 0), which stays perpendicular to the
    // stretched surface.
    return {inverse.At(0, 0) * n.x + inverse.At(1, 0) * n.y + inverse.At(2, 0) * n.z,
            inverse.At(0, 1) * n.x + inverse.At(1, 1) * n.y + inverse.At(2, 1) * n.z,
            inverse.At(0, 2) * n.x + inverse.At(1, 2) * n.y + inverse.At(2, 2) * n.z};
}

std::shared_ptr<Mesh> Merge(const Group& group, const Mat4& worldToRoot) {
    size_t vertexCount = 0, indexCount = 0;
    for (const Part& p : group.Parts) {
        vertexCount += p.PartMesh->Vertices().size();
        for (int s = 0; s < p.PartMesh->SubMeshCount(); ++s) indexCount += p.PartMesh->Triangles(s).size();
    }
    std::vector<Vec3> vertices, normals;
    std::vector<Vec2> uvs;
    std::vector<Rgba> colors;
    std::vector<uint32_t> triangles;
    vertices.reserve(vertexCount);
    normals.reserve(vertexCount);
    uvs.reserve(vertexCount);
    colors.reserve(vertexCount);
    triangles.reserve(indexCount);
    for (const Part& p : group.Parts) {
        const Mesh& mesh = *p.PartMesh;
        const Mat4 toRoot = worldToRoot * p.Renderer->GetTransform().LocalToWorld();
        const Mat4 inverse = toRoot.Inverse();
        // Indices of this part shift by the vertices already added: after a part with 24 vertices,
        // index 3 becomes 27.
        const auto first = static_cast<uint32_t>(vertices.size());
        for (size_t i = 0; i < mesh.Vertices().size(); ++i) {
            // What the GPU copy of the part would get for what the part's mesh leaves out.
            vertices.push_back(toRoot.MultiplyPoint(mesh.Vertices()[i]));
            normals.push_back(TransformNormal(inverse, i < mesh.Normals().size() ? mesh.Normals()[i] : Vec3::Up()));
            uvs.push_back(i < mesh.UVs().size() ? mesh.UVs()[i] : Vec2{});
            colors.push_back(i < mesh.Colors().size() ? mesh.Colors()[i] : Rgba::White());
        }
        // All sub-meshes go into one list, as the whole group is drawn with one material.
        for (int s = 0; s < mesh.SubMeshCount(); ++s)
            for (uint32_t index : mesh.Triangles(s)) triangles.push_back(first + index);
    }
    auto merged = std::make_shared<Mesh>();
    merged->Name = "Merged";
    // The width must be set before SetVertices, which checks the count against it, and the
    // vertices must be in place before SetTriangles checks the indices.
    if (vertices.size() > Mesh::MAX_VERTICES_16BIT) merged->IndexWidth = IndexFormat::UInt32;
    merged->SetVertices(std::move(vertices));
    merged->SetTriangles(std::move(triangles));
    merged->SetNormals(std::move(normals));
    merged->SetUVs(std::move(uvs));
    merged->SetColors(std::move(colors));
    return merged;
}

}  // namespace

StaticMergeResult MergeStaticRenderers(SceneObject& root, const std::vector<MeshDrawer*>& parts,
                                       bool mergeCopiesOfOneMesh) {
    std::vector<Group> groups;
    for (MeshDrawer* renderer : parts) {
        if (!renderer || !renderer->GetObject().IsDescendantOf(&root)) continue;
        const Material* material = renderer->SharedMaterial().get();
        auto* filter = renderer->GetObject().FindComponent<MeshFilter>();
        if (!material || !filter) continue;
        filter->ResolveShape();
        if (!filter->Geometry || filter->Geometry->Vertices().empty()) continue;
        const int layer = renderer->GetObject().Layer();
        Group* group = nullptr;
        for (Group& g : groups)
            if (g.GroupMaterial == material && g.Layer == layer && g.CastShadows == renderer->CastShadows) group = &g;
        // Adding a group can move the others in memory, so this pointer is looked up afresh for
        // each renderer and not kept.
        if (!group) group = &groups.emplace_back(Group{material, layer, renderer->CastShadows, {}});
        bool seen = false;
        // A renderer listed twice is taken once; otherwise its triangles would be in the merged
        // mesh twice.
        for (const Part& p : group->Parts) seen = seen || p.Renderer == renderer;
        if (!seen) group->Parts.push_back({renderer, filter->Geometry.get()});
    }

    StaticMergeResult result;
    const Mat4 worldToRoot = root.GetTransform().LocalToWorld().Inverse();
    for (const Group& group : groups) {
        // A group with a single part would gain nothing, so its renderer stays as it is.
        if (group.Parts.size() < 2) continue;
        bool oneMesh = true;
        for (const Part& p : group.Parts) oneMesh = oneMesh && p.PartMesh == group.Parts.front().PartMesh;
        if (oneMesh && !mergeCopiesOfOneMesh) continue;
        MeshDrawer& first = *group.Parts.front().Renderer;
        SceneObject* holder = root.GetScene().CreateObject(
            "Merged " + first.SharedMaterial()->Shader + " " + std::to_string(result.Meshes), &root);
        holder->SetLayer(group.Layer);
        holder->AddComponent<MeshFilter>()->Geometry = Merge(group, worldToRoot);
        auto* renderer = holder->AddComponent<MeshDrawer>();
        renderer->SetSharedMaterial(first.SharedMaterial());
        renderer->CastShadows = group.CastShadows;
        for (const Part& p : group.Parts) p.Renderer->SetEnabled(false);
        result.Merged += static_cast<int>(group.Parts.size());
        ++result.Meshes;
    }
    return result;
}

}  // namespace mf
