/*
 * Fills a filter's mesh from its named shape, gives a drawer a private copy of its material when
 * one is asked for, and turns the mesh's local box into a world-space box.
 */
#include "engine/render/MeshDrawer.h"

#include "engine/scene/SceneObject.h"

namespace mf {

void MeshFilter::OnCreate() { ResolveShape(); }

void MeshFilter::ResolveShape() {
    // A mesh that is already set wins over the name. A name nobody added leaves Geometry null, so
    // a later call looks it up again.
    if (Geometry || Shape.empty()) return;
    // Named shapes are shared by every filter that names them: made and uploaded once.
    Geometry = FindMeshShape(Shape);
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
    // Bits 0, 1 and 2 of i choose the signs of x, y and z: i = 5 gives +x, -y, +z.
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
