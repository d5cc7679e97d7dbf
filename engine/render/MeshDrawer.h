// Components that put a mesh on screen: the holder of the mesh and the renderer with its material.
#pragma once

#include <memory>

#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/scene/Component.h"

namespace mf {

class MeshFilter : public Component {
    MF_TYPE(MeshFilter)
public:
    std::shared_ptr<Mesh> Geometry;
    // A named shape for scene data (see FindMeshShape; empty: use `Geometry`). Shared, so code must
    // not change it.
    std::string Shape;
    void OnCreate() override;
    // Sets `mesh` from `shape` if it is not set yet (creation does this; code that needs the mesh
    // before the object is first active calls it).
    void ResolveShape();
};

class MeshDrawer : public Component {
    MF_TYPE(MeshDrawer)
public:
    // The material as shared with other renderers; changing it changes them all.
    const std::shared_ptr<Material>& SharedMaterial() const { return _material; }
    void SetSharedMaterial(std::shared_ptr<Material> m);
    // This renderer's own copy of its material, made on first use, so changes stay with it.
    Material* GetMaterial();
    void SetMaterial(std::shared_ptr<Material> m) {
        SetSharedMaterial(std::move(m));
        _ownsMaterial = true;
    }
    // World bounds of the mesh (from its filter) under this object's placement.
    Box3 WorldBounds() const;

    bool CastShadows = true;

private:
    std::shared_ptr<Material> _material;
    bool _ownsMaterial = false;
};

}  // namespace mf
