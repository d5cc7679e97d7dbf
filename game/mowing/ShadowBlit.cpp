/*
 * Turns the field's blade colours into the grass alpha texture and draws the blurred shadow from
 * it. Setup has to come first, since it creates both textures and stores the field data; without
 * that data nothing is refreshed. Changed cells travel from the field's parameters through
 * TakeChangedCells to Refresh, which uploads the rows and then redraws the whole shadow. Setup and
 * Reset both end by disabling the component.
 */
#include "game/mowing/ShadowBlit.h"

#include <algorithm>

#include "engine/render/Graphics.h"
#include "engine/scene/SceneObject.h"
#include "game/core/FrameStage.h"
#include "game/field/FieldData.h"
#include "game/field/GrassGround.h"

namespace mf {

namespace {
// Where the grass shader reads the shadow: slightly inset, so the blur's soft rim stays inside.
constexpr Vec2 SHADOW_MAP_SCALE{0.8f, 0.8f};
constexpr Vec2 SHADOW_MAP_OFFSET{0.09f, 0.09f};
}  // namespace

void ShadowBlit::Setup(std::shared_ptr<FieldData> fieldData, bool drawNow) {
    _fieldData = std::move(fieldData);
    FieldParams& params = _fieldData->Params;

    _shadowTexture = std::make_shared<RenderTexture>(SHADOW_SIZE, SHADOW_SIZE, false);
    if (params.shadowMaterial) params.shadowMaterial->SetTexture("_MainTex", _shadowTexture);
    if (MeshDrawer* shadow = _shadow.Get()) {
        shadow->SetSharedMaterial(params.shadowMaterial);
        // When ShadeGround returns false, the separate surface stays enabled and shows the shadow
        // itself.
        shadow->SetEnabled(!ShadeGround(*shadow, params.shadowMaterial.get()));
    }

    _grassAlpha = std::make_shared<ImageTexture>(FieldParams::TEXTURE_SIZE, FieldParams::TEXTURE_SIZE,
                                                 TextureFormat::ARGB32, false);
    // One texel per blade: never blend a cut blade with its standing neighbour.
    _grassAlpha->Filter = FilterMode::Point;
    _grassAlpha->Wrap = WrapMode::Clamp;

    if (params.grassMaterial) {
        params.grassMaterial->SetTexture("_MainTex", _grassAlpha);
        params.grassMaterial->SetTexture("_ShadowMap", _shadowTexture);
        params.grassMaterial->SetTextureScale("_ShadowMap", SHADOW_MAP_SCALE);
        params.grassMaterial->SetTextureOffset("_ShadowMap", SHADOW_MAP_OFFSET);
    }

    // Without drawNow no blade is uploaded here; the textures wait for a later refresh.
    if (drawNow) RefreshAll();
    SetEnabled(false);
}

bool ShadowBlit::ShadeGround(const MeshDrawer& shadow, const Material* shadowMaterial) {
    const GrassGround* ground = GetObject().FindComponent<GrassGround>();
    MeshDrawer* groundDrawer = ground ? ground->Renderer() : nullptr;
    if (!groundDrawer || !shadowMaterial) return false;
    // The ground's texture coordinates run over the field, 0..1 across its 40 units from the grass
    // object; the shadow texture spans the shadow surface's bounds.
    constexpr float L = FieldParams::MAX_FIELD_LENGTH;
    const Box3 bounds = shadow.WorldBounds();
    const Vec3 size = bounds.Extents * 2.0f;
    // Both sizes are divisors below; the height is not used, so a flat surface is fine.
    if (size.x <= 0 || size.z <= 0) return false;
    const Vec3 from = GetTransform().Position() - bounds.Min();
    Material* m = groundDrawer->GetMaterial();
    m->SetTexture("_ShadowMap", _shadowTexture);
    // Scale and offset turn ground coordinates into shadow coordinates. With a surface 50 wide
    // that starts 5 before the grass object, the scale is 40 / 50 = 0.8 and the offset 5 / 50 =
    // 0.1, so the ground's 0..1 reads 0.1..0.9.
    m->SetTextureScale("_ShadowMap", {L / size.x, L / size.z});
    m->SetTextureOffset("_ShadowMap", {from.x / size.x, from.z / size.z});
    m->SetColor("_ShadowTint", shadowMaterial->GetColor("_Color"));
    return true;
}

void ShadowBlit::Reset() {
    RefreshAll();
    SetEnabled(false);
}

void ShadowBlit::OnAfterUpdate() {
    CellRect changed{};
    if (_fieldData && _fieldData->Params.TakeChangedCells(CellWatcher::ShadowPass, changed)) Refresh(changed);
}

void ShadowBlit::RefreshAll() {
    if (!_fieldData) return;
    CellRect changed{};
    // The result is ignored because the whole texture is refreshed anyway; taking the pending
    // cells here keeps the next OnAfterUpdate from uploading them again.
    _fieldData->Params.TakeChangedCells(CellWatcher::ShadowPass, changed);
    constexpr int LAST = FieldParams::TEXTURE_SIZE - 1;
    Refresh({0, LAST, 0, LAST});
}

void ShadowBlit::Refresh(CellRect changed) {
    const std::vector<Rgba>& blades = _fieldData->Params.grassColors;
    // Stops at the last complete row of colours, so the upload does not read past the vector. 1000
    // colours at 128 a row give 7 full rows and a last row of 6; an empty vector gives -1 and ends
    // at the next line.
    changed.rowMax = std::min(changed.rowMax, static_cast<int>(blades.size()) / FieldParams::TEXTURE_SIZE - 1);
    if (changed.rowMax < changed.rowMin) return;
    _grassAlpha->SetPixelRect(blades.data(), changed.colMin, changed.colMax, changed.rowMin, changed.rowMax);
    _grassAlpha->ApplyRows(changed.rowMin, changed.rowMax);

    Graphics::Blit(*_grassAlpha, *_shadowTexture, {scale, scale}, {offset, offset});
    if (!_blur) return;
    std::shared_ptr<RenderTexture> pass = RenderTexture::Borrow(_shadowTexture->Width(), _shadowTexture->Height());
    // A texture cannot be read and drawn to in one blit, so the first pass goes to a borrowed one
    // and the second comes back. The result lands in the texture the materials were bound to in
    // Setup.
    Graphics::Blit(*_shadowTexture, *pass, *_blur, 0);
    Graphics::Blit(*pass, *_shadowTexture, *_blur, 1);
    RenderTexture::GiveBack(pass);
}

MF_REFLECT(ShadowBlit) {
    MF_FIELD(_blur);
    MF_FIELD(_shadow);
    MF_FIELD(scale);
    MF_FIELD(offset);
    // After the mower and the scraps remover, so a blade cut this frame vanishes this frame.
    t.Stage(FrameStage::Passes);
}

}  // namespace mf
