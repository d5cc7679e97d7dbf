// Colours the ground under a field: either with the field's colour texture, mapped so that one copy
// of it covers the 40 x 40 grass grid, or with a flat colour.
#pragma once

#include <memory>

#include "engine/render/MeshDrawer.h"
#include "engine/render/Texture.h"
#include "engine/scene/Component.h"

namespace mf {

class GrassGround : public Component {
    MF_TYPE(GrassGround)
public:
    // "_MainTex" = the texture, "_GrassColor" = transparent black.
    void Setup(std::shared_ptr<ImageTexture> texture);
    // "_GrassColor" = the colour; the texture stays as it was.
    void Setup(Rgba color);

    MeshDrawer* Renderer() const { return _meshRenderer.Get(); }

    std::string MissingSceneData() const override;

private:
    // Scales and offsets "_MainTex" so that it spans the field, whatever the ground mesh's size.
    void Setup();
    void FindRenderer();
    // The drawer the ground is coloured through: the one set, else the first on the sector.
    MeshDrawer* GroundDrawer(bool includeInactive = false) const;

    Ref<MeshDrawer> _meshRenderer;
};

}  // namespace mf
