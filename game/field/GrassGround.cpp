/*
 * Colours a field's ground through the material of one mesh drawer. Both public Setup overloads
 * first look that drawer up, then set their material values and end in the private Setup, which
 * derives the texture's tiling from the ground mesh's world bounds.
 */
#include "game/field/GrassGround.h"

#include <cmath>

#include "engine/scene/SceneObject.h"
#include "game/field/FieldData.h"

namespace mf {

// A drawer already set wins. Otherwise the search starts at the parent, so a drawer on a sibling
// object is found too.
MeshDrawer* GrassGround::GroundDrawer(bool includeInactive) const {
    if (_meshRenderer) return _meshRenderer.Get();
    const SceneObject* root = GetObject().Parent() ? GetObject().Parent() : &GetObject();
    return root->FindComponentInChildren<MeshDrawer>(includeInactive);
}

void GrassGround::FindRenderer() { _meshRenderer = GroundDrawer(); }

std::string GrassGround::MissingSceneData() const {
    const MeshDrawer* drawer = GroundDrawer(true);
    if (!drawer) return "no MeshDrawer for the ground (_meshRenderer, or one on the sector)";
    if (!drawer->SharedMaterial())
        return "the ground's MeshDrawer on '" + drawer->GetObject().Name() + "' has no material";
    return {};
}

void GrassGround::Setup(std::shared_ptr<ImageTexture> texture) {
    FindRenderer();
    Material* m = _meshRenderer->GetMaterial();
    m->SetTexture("_MainTex", std::move(texture));
    m->SetColor("_GrassColor", Rgba(0, 0, 0, 0));
    Setup();
}

void GrassGround::Setup(Rgba color) {
    FindRenderer();
    _meshRenderer->GetMaterial()->SetColor("_GrassColor", color);
    Setup();
}

void GrassGround::Setup() {
    constexpr float L = FieldParams::MAX_FIELD_LENGTH;
    auto* filter = _meshRenderer->GetObject().FindComponent<MeshFilter>();
    if (!filter || !filter->Geometry) return;
    const Box3& bounds = filter->Geometry->SubMeshBounds(0);
    const Transform& t = _meshRenderer->GetTransform();
    // A mirrored or turned transform can swap the two corners, so the extents are sorted again per
    // axis.
    const Vec3 a = t.PointToWorld(bounds.Min());
    const Vec3 b = t.PointToWorld(bounds.Max());
    const float minX = std::fmin(a.x, b.x), maxX = std::fmax(a.x, b.x);
    const float minZ = std::fmin(a.z, b.z), maxZ = std::fmax(a.z, b.z);
    const Vec3 g = GetTransform().Position();
    Material* m = _meshRenderer->GetMaterial();
    // With L = 40, a ground 60 wide starting 10 before this object gets scale 1.5 and offset
    // -0.25.
    m->SetTextureScale("_MainTex", {(maxX - minX) / L, (maxZ - minZ) / L});
    m->SetTextureOffset("_MainTex", {(minX - g.x) / L, (minZ - g.z) / L});
}

MF_REFLECT(GrassGround) { MF_FIELD(_meshRenderer); }

}  // namespace mf
