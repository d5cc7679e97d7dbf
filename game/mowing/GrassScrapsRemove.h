// Quietly removes the small islands of standing grass that mowing leaves behind, so the player never
// has to chase a few blades cut off from the rest of the field. Candidates are the blades the mower
// marked along its cut edges; a clump is measured, queued and cut only while off screen, so nobody
// sees grass vanish. One sits on every field's grass object, next to its generator.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Camera.h"
#include "engine/scene/Component.h"

namespace mf {

class FieldData;
class GrassGenerator;

class GrassScrapsRemove : public Component {
    MF_TYPE(GrassScrapsRemove)
public:
    void OnStart() override;
    void OnUpdate() override;
    // The field is leaving play (retired to the pool, to be regrown before it returns): what is queued
    // or marked now describes grass that will not exist any more.
    void OnDisable() override;

    // The visible area in screen pixels, grown (or shrunk) by the designer's offset.
    const Rect2& ScreenRect() const { return _screenRect; }
    // Blades measured as scraps and waiting to go off screen, in the order queued.
    const std::vector<int>& QueuedBlades() const { return _indicesList; }

private:
    // Follows the generator's field; a queue built for another field is dropped.
    bool FollowField();
    Camera* MainCamera();
    bool IsOnScreen(const ScreenProjection& camera, int index) const;
    void MeasureFirstHiddenCandidate(const ScreenProjection& camera);
    void CutHiddenQueuedBlades(const ScreenProjection& camera);

    Vec2 _screenOffset;
    int _isScrapsCount = 0;
    std::shared_ptr<FieldData> _fieldData;
    Rect2 _screenRect;
    std::vector<int> _indicesList;
    Ref<GrassGenerator> _generator;
    Ref<Camera> _mainCamera;
};

}  // namespace mf
