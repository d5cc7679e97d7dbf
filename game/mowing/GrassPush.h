// Bends the current field's grass away from this object: a push sphere handed to the grass material,
// centred on the object, as wide as the object plus a margin. It follows the player from field to field.
#pragma once

#include "engine/scene/Component.h"

namespace mf {

class GrassPush : public Component {
    MF_TYPE(GrassPush)
public:
    // Runs after the character has moved, so the sphere sits where the body is drawn.
    void OnAfterUpdate() override;

    // The sphere's radius: the margin plus half the object's width.
    float PushRadius() const;

private:
    float _radiusThreshold = 0.2f;
};

}  // namespace mf
