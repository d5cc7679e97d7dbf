// What a field needs of the pass that shows its grass state on screen (the mowing module's
// ShadowBlit): it is handed the field model once, and shown anew when a pooled field comes back.
// The level manager switches it on and off (SetEnabled) as fields come and go.
#pragma once

#include <memory>

#include "engine/scene/Component.h"

namespace mf {

class FieldData;

class GrassStatePass : public Component {
public:
    // Called once by the field's grass generation, as soon as the field model exists.
    virtual void Setup(std::shared_ptr<FieldData> fieldData) = 0;
    // A pooled field came back regrown.
    virtual void Reset() = 0;
};

}  // namespace mf
