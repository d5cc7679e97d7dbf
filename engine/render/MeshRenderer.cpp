/*
 * Resolves shape names to shared meshes, hands out shared or private materials, and derives world
 * bounds by transforming the corners of the mesh's local box.
 */
#include "engine/render/MeshRenderer.h"

#include "engine/scene/SceneObject.h"

namespace mf {

void MeshFilter::OnCreate() { ResolveShape(); }

void MeshFilter::ResolveShape() {
    if (mesh || shape.empty()) return;
    // Built-in shapes are shared by every filter that names them: made and uploaded once.
    static const std::shared_ptr<Mesh> cube = Mesh::Cube(), quad = Mesh::Quad(), cylinder = Mesh::Cylinder(),
                                       saw = Mesh::SawBlade();
    // These statics are built together by the first call that gets past the check above, whichever
    // shape it names, and live until the program exits.
    static const std::shared_ptr<Mesh> star = Mesh::Star();
    if (shape == "cube")
        mesh = cube;
    else if (shape == "quad")
        mesh = quad;
    else if (shape == "cylinder")
        mesh = cylinder;
    else if (shape == "saw")
        mesh = saw;
    else if (shape == "star")
        mesh = star;
    else
        mesh = FieldObjectShape(shape);
}

void MeshRenderer::SetSharedMaterial(std::shared_ptr<Material> m) {
    _material = std::move(m);
    _ownsMaterial = false;
}

Material* MeshRenderer::GetMaterial() {
    // The copy happens once; later calls return the same one until SetSharedMaterial clears the
    // flag. Without a material the result is null and the flag stays unset.
    if (!_ownsMaterial && _material) {
        _material = _material->Copy();
        _ownsMaterial = true;
    }
    return _material.get();
}

Box3 MeshRenderer::WorldBounds() const {
    auto* filter = GetObject().FindComponent<MeshFilter>();
    if (!filter || !filter->mesh) return {GetTransform().Position(), {}};
    const Box3& local = filter->mesh->Bounds();
    const Mat4& m = GetTransform().LocalToWorld();
    Box3 out{m.MultiplyPoint(local.center), {}};
    // Under rotation any corner can become the outermost one, so all eight are transformed: i = 3
    // is the corner +x, +y, -z.
    for (int i = 0; i < 8; ++i) {
        Vec3 corner = local.center + Vec3{(i & 1) ? local.extents.x : -local.extents.x,
                                          (i & 2) ? local.extents.y : -local.extents.y,
                                          (i & 4) ? local.extents.z : -local.extents.z};
        out.Encapsulate(m.MultiplyPoint(corner));
    }
    return out;
}

MF_REFLECT(MeshFilter) {
    MF_FIELD(mesh);
    MF_FIELD(shape);
}

MF_REFLECT(MeshRenderer) {
    MF_FIELD(_material);
    MF_FIELD(castShadows);
}

}  // namespace mf
