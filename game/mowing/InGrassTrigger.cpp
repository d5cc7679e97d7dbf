#include "game/mowing/InGrassTrigger.h"

#include "engine/scene/SceneObject.h"
#include "game/player/CharacterControll.h"

namespace mf {

void InGrassTrigger::OnTriggerEnter(Collider& other) { SetOnGrass(other, true); }

void InGrassTrigger::OnTriggerLeave(Collider& other) { SetOnGrass(other, false); }

void InGrassTrigger::SetOnGrass(Collider& other, bool onGrass) {
    // Flying parts and crates pass through the volume too; only the character cares.
    if (CharacterControll* character = other.GetObject().FindComponent<CharacterControll>())
        character->OnGrass = onGrass;
}

MF_REFLECT(InGrassTrigger) {}

}  // namespace mf
