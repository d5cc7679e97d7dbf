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
    // Called once by the field's grass generation, as soon as the field model exists; `drawNow`
    // false for a field that waits in the pool, whose Reset comes before it is shown.
    virtual void Setup(std::shared_ptr<FieldData> fieldData, bool drawNow = true) = 0;
    // A pooled field came back regrown.
    virtual void Reset() = 0;
};

}  // namespace mf
