// The volume over a field's grass: tells the character whether it walks on grass (the footsteps
// sound different there). Only the last enter or leave counts, so the volumes of neighbouring fields
// must not overlap.
#pragma once

#include "engine/physics/Collider.h"
#include "engine/scene/Component.h"

namespace mf {

class InGrassTrigger : public Component {
    MF_TYPE(InGrassTrigger)
public:
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerLeave(Collider& other) override;

private:
    static void SetOnGrass(Collider& other, bool onGrass);
};

}  // namespace mf
