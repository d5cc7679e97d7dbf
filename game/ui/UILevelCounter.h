// The level number on the HUD: shows the level being played at start, and the next one a little
// after each completion, with a pop. It writes through the counter on its own object.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace mf {

class UICollectableCounter;

class UILevelCounter : public Component {
    MF_TYPE(UILevelCounter)
public:
    // Response to the field-completed channel: `value` is the level just finished.
    void OnLevelComplete(int value);

    void OnStart() override;

private:
    Routine ShowNext(int value);

    float _delayDuration = 0.5f;
    Ref<UICollectableCounter> _counter;
};

}  // namespace mf
