#include "engine/render/MeshDrawer.h"

#include "engine/scene/SceneObject.h"

namespace mf {

void MeshFilter::OnCreate() { ResolveShape(); }

void MeshFilter::ResolveShape() {
    if (Geometry || Shape.empty()) return;
    // Built-in shapes are shared by every filter that names them: made and uploaded once.
    static const std::shared_ptr<Mesh> cube = Mesh::Cube(), quad = Mesh::Quad(), cylinder = Mesh::Cylinder(),
                                       saw = Mesh::SawBlade();
    static const std::shared_ptr<Mesh> star = Mesh::Star();
    if (Shape == "cube")
        Geometry = cube;
    else if (Shape == "quad")
        Geometry = quad;
    else if (Shape == "cylinder")
        Geometry = cylinder;
    else if (Shape == "saw")
        Geometry = saw;
    else if (Shape == "star")
        Geometry = star;
    else
        Geometry = FieldObjectShape(Shape);
}

void MeshDrawer::SetSharedMaterial(std::shared_ptr<Material> m) {
    _material = std::move(m);
    _ownsMaterial = false;
}

Material* MeshDrawer::GetMaterial() {
    if (!_ownsMaterial && _material) {
        _material = _material->Copy();
        _ownsMaterial = true;
    }
    return _material.get();
}

Box3 MeshDrawer::WorldBounds() const {
    auto* filter = GetObject().FindComponent<MeshFilter>();
    if (!filter || !filter->Geometry) return {GetTransform().Position(), {}};
    const Box3& local = filter->Geometry->Bounds();
    const Mat4& m = GetTransform().LocalToWorld();
    Box3 out{m.MultiplyPoint(local.Center), {}};
    for (int i = 0; i < 8; ++i) {
        Vec3 corner = local.Center + Vec3{(i & 1) ? local.Extents.x : -local.Extents.x,
                                          (i & 2) ? local.Extents.y : -local.Extents.y,
                                          (i & 4) ? local.Extents.z : -local.Extents.z};
        out.Encapsulate(m.MultiplyPoint(corner));
    }
    return out;
}

MF_REFLECT(MeshFilter) {
    MF_FIELD(Geometry);
    MF_FIELD(Shape);
}

MF_REFLECT(MeshDrawer) {
    MF_FIELD(_material);
    MF_FIELD(CastShadows);
}

}  // namespace mf
