// A border that disappears for good once a given level has been completed.
#pragma once

#include "engine/scene/Component.h"

namespace mf {

class DisableBorder : public Component {
    MF_TYPE(DisableBorder)
public:
    // Response to the field-completed channel; `index` is the number of the level just finished.
    void OnFieldCompleted(int index);

private:
    int _fieldIndex = 0;
};

}  // namespace mf
