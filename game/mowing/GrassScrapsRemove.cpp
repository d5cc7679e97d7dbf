#include "game/mowing/GrassScrapsRemove.h"

#include <algorithm>

#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "game/core/FrameStage.h"
#include "game/field/FieldData.h"
#include "game/field/GrassGenerator.h"

namespace mf {

void GrassScrapsRemove::OnStart() {
    _generator = GetObject().FindComponent<GrassGenerator>();
    if (GrassGenerator* generator = _generator.Get()) _fieldData = generator->Field;
    // A blade is queued at most once a clump and clumps are small, but play must never grow the list:
    // room for every blade of the field, taken once.
    _indicesList.reserve(FieldParams::BLADE_COUNT);
    // The screen size is taken once, as the game runs at one size.
    const ScreenSize& screen = GetScene().Screen();
    _screenRect = {-_screenOffset.x * 0.5f, -_screenOffset.y * 0.5f, static_cast<float>(screen.Width) + _screenOffset.x,
                   static_cast<float>(screen.Height) + _screenOffset.y};
}

void GrassScrapsRemove::OnDisable() {
    _indicesList.clear();
    if (_fieldData) _fieldData->Params.potentialScrapsList.clear();
}

void GrassScrapsRemove::OnUpdate() {
    if (!FollowField()) return;
    // Fields that are not being mowed have nothing to test: they cost no projection.
    if (_fieldData->Params.potentialScrapsList.empty() && _indicesList.empty()) return;
    Camera* camera = MainCamera();
    if (!camera) return;
    // One projection for every blade tested this frame.
    const ScreenProjection projection = camera->Projection();
    MeasureFirstHiddenCandidate(projection);
    CutHiddenQueuedBlades(projection);
}

bool GrassScrapsRemove::FollowField() {
    GrassGenerator* generator = _generator.Get();
    FieldData* field = generator ? generator->Field.get() : nullptr;
    if (field != _fieldData.get()) {
        _indicesList.clear();
        _fieldData = generator ? generator->Field : nullptr;
    }
    return _fieldData != nullptr;
}

Camera* GrassScrapsRemove::MainCamera() {
    Camera* camera = _mainCamera.Get();
    if (!camera || !camera->IsMain || !camera->IsActiveAndEnabled()) {
        camera = Camera::Main();
        _mainCamera = camera;
    }
    return camera;
}

bool GrassScrapsRemove::IsOnScreen(const ScreenProjection& camera, int index) const {
    const Vec3 p = camera.Project(_fieldData->Params.GetPosition(index));
    return _screenRect.Contains({p.x, p.y});
}

void GrassScrapsRemove::MeasureFirstHiddenCandidate(const ScreenProjection& camera) {
    FieldParams& params = _fieldData->Params;
    for (const int index : params.potentialScrapsList) {
        if (IsOnScreen(camera, index)) continue;
        // The measurement takes the visited blades off the candidate list, so the walk ends here.
        int limit = _isScrapsCount;
        const std::vector<int>& clump = params.GetScrapsIndices(index, limit);
        _indicesList.insert(_indicesList.end(), clump.begin(), clump.end());
        return;
    }
}

void GrassScrapsRemove::CutHiddenQueuedBlades(const ScreenProjection& camera) {
    FieldParams& params = _fieldData->Params;
    // One pass: every entry whose blade is off screen is cut and leaves the queue (a blade queued
    // twice leaves with both entries); the others keep their order.
    auto kept = std::remove_if(_indicesList.begin(), _indicesList.end(), [&](int index) {
        if (IsOnScreen(camera, index)) return false;
        params.CutBlade(index);
        return true;
    });
    _indicesList.erase(kept, _indicesList.end());
}

MF_REFLECT(GrassScrapsRemove) {
    t.Stage(FrameStage::Scraps);
    MF_FIELD(_screenOffset);
    MF_FIELD(_isScrapsCount);
}

}  // namespace mf
