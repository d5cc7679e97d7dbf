// The frame-rate label: the mean of 16 per-frame rates, rewritten every 16 frames.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace mf {

class UIText;

class UIFPSCount : public Component {
    MF_TYPE(UIFPSCount)
public:
    static constexpr int FRAMES = 16;

    // The whole number shown for a mean rate: nearest, halves to the even neighbour.
    static long long Rounded(float rate);

    void OnCreate() override;
    void OnUpdate() override;

private:
    Ref<UIText> _text;
    float _timer = 0;
    int _frameCount = 0;
};

}  // namespace mf
