// The pass that shows a field's grass state on screen: it owns the field's 128 x 128 grass alpha
// texture (one pixel per blade, alpha 0 where the blade is cut) and a blurred copy of it that darkens
// the grass and the shadow surface underneath. Only the current field refreshes, and only in frames in
// which some of its blades changed (just the changed rows go up); the level manager switches the pass
// on and off as fields come and go. Where the field has a ground, the ground itself is darkened by
// the shadow (one surface drawn, not two, the second one blended); the shadow surface then only says
// where the shadow lies.
#pragma once

#include <memory>

#include "engine/render/Material.h"
#include "engine/render/MeshDrawer.h"
#include "engine/render/Texture.h"
#include "engine/scene/Component.h"
#include "game/field/GrassStatePass.h"

namespace mf {

class FieldData;
struct CellRect;

class ShadowBlit : public GrassStatePass {
    MF_TYPE(ShadowBlit)
public:
    static constexpr int SHADOW_SIZE = 256;

    // Called once by the field's grass generation, as soon as the field model exists. Builds the
    // textures, binds them to the field's materials, refreshes once (unless not `drawNow`) and
    // switches the pass off.
    void Setup(std::shared_ptr<FieldData> fieldData, bool drawNow = true) override;
    // A pooled field came back regrown: show its new grass once, then stay off until it is current.
    void Reset() override;

    void OnAfterUpdate() override;

    const std::shared_ptr<ImageTexture>& GrassAlpha() const { return _grassAlpha; }
    const std::shared_ptr<RenderTexture>& ShadowTexture() const { return _shadowTexture; }

private:
    // Gives the ground's material the shadow texture, laid as on `shadow`, and the shadow material's
    // colour; false when there is no ground to shade.
    bool ShadeGround(const MeshDrawer& shadow, const Material* shadowMaterial);
    // Uploads the changed blades, then copies and blurs the shadow.
    void Refresh(CellRect changed);
    void RefreshAll();

    // Scene data: the two-pass blur, the shadow surface under the grass, and where the alpha texture
    // is sampled when it is copied into the shadow texture.
    std::shared_ptr<Material> _blur;
    Ref<MeshDrawer> _shadow;
    float scale = 1;
    float offset = 0;

    std::shared_ptr<FieldData> _fieldData;
    std::shared_ptr<ImageTexture> _grassAlpha;
    std::shared_ptr<RenderTexture> _shadowTexture;
};

}  // namespace mf
