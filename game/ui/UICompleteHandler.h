// The level-complete banner. It waits off-screen to the right; on each completed field it flies in
// stretched, settles where it was designed, rests, and flies out to the left stretched again.
// Positions are worked out in screen pixels, so the banner belongs on a screen-overlay canvas.
#pragma once

#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace mf {

class UIRect;

class UICompleteHandler : public Component {
    MF_TYPE(UICompleteHandler)
public:
    // How many screen widths the banner parks to the right (and leaves to the left) of its place.
    static constexpr float OFF_SCREEN_WIDTHS = 1.5f;

    // Response to the field-completed channel; the level number is not needed.
    void OnFieldComplete(int value);

    Vec2 TargetPosition() const { return _targetPosition; }
    Vec2 OnePosition() const { return _onePosition; }
    Vec2 ZeroPosition() const { return _zeroPosition; }

    void OnCreate() override;
    void OnUpdate() override;

private:
    Routine PopUp();
    void WorkOutOffScreenPlaces(UIRect& rect);
    void Place(Vec2 position, Vec3 scale);

    float _duration = 0.75f;
    Ref<UIRect> _rect;
    Vec2 _targetPosition;
    Vec2 _onePosition;
    Vec2 _zeroPosition;
    int _placedForWidth = 0;  // the screen width the places off-screen were worked out for
    const Vec3 _zeroScale{3, 0.33f, 1};
};

}  // namespace mf
