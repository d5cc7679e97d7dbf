// Switches the grass object's mesh between the full grass (level 0) and the reduced one (level 1).
#pragma once

#include <array>
#include <memory>

#include "engine/render/Mesh.h"
#include "engine/render/MeshDrawer.h"
#include "engine/scene/Component.h"

namespace mf {

class LODHandler : public Component {
    MF_TYPE(LODHandler)
public:
    // Keeps the meshes (index 0 full, 1 reduced), finds the mesh filter on this object and shows the
    // reduced mesh, or the level asked for before the meshes were ready.
    void Setup(std::array<std::shared_ptr<Mesh>, 2> meshes);
    void SetLevel(int level);

    const std::array<std::shared_ptr<Mesh>, 2>& Meshes() const { return _LODs; }

private:
    std::array<std::shared_ptr<Mesh>, 2> _LODs;
    Ref<MeshFilter> _meshFilter;
    int _level = 1;
};

}  // namespace mf
