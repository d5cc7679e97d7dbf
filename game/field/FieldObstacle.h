// What the field set-up needs of an obstacle on its sector (a fence segment, a pot, a log): the
// obstacles live in the objects' module, the field only arms, disarms and re-arms them.
#pragma once

#include "engine/scene/Component.h"

namespace mf {

class FieldObstacle : public Component {
public:
    // Binds the obstacle's parts once, when its field is grown.
    virtual void Setup() = 0;
    // Back to the uncut state, ready to be cut again.
    virtual void Restore() = 0;
    virtual void DisableCollider() = 0;
    virtual void EnableCollider() = 0;
    // Fence segments stay unarmed until their field is current; other obstacles are armed at once.
    virtual bool IsFence() const = 0;
};

}  // namespace mf
