// A text counter: the label's designed text followed by a number. A positive value was just
// collected and makes the counter pop; zero or a negative value is a restored total, shown as its
// absolute value without a pop.
#pragma once

#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace mf {

class UIRect;
class UIText;

class UICollectableCounter : public Component {
    MF_TYPE(UICollectableCounter)
public:
    static constexpr float POP_SCALE = 1.2f;
    static constexpr float POP_TIME = 0.4f;

    void OnCollected(int value);

    // The number last shown (the absolute value of the last payload).
    int Shown() const { return _shown; }

private:
    void SetUp();
    Routine Pop();

    Ref<UIText> _label;
    Ref<UIRect> _rectTransform;
    std::string _baseText;
    RoutineId _pop = 0;
    int _shown = 0;
};

}  // namespace mf
