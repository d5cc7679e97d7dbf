/*
 * Adds the collider types, the character mover and the body to the one global TypeRegistry; this
 * has to run before scene data that names them is looked up there.
 */
#include "engine/physics/PhysicsTypes.h"

#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/CharacterMover.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/scene/TypeRegistry.h"

namespace mf {

void RegisterPhysicsTypes() {
    TypeRegistry& r = TypeRegistry::Global();
    r.Register<Collider>();
    r.Register<BoxCollider>();
    r.Register<SphereCollider>();
    r.Register<CapsuleCollider>();
    r.Register<MeshCollider>();
    r.Register<CharacterMover>();
    r.Register<PhysicsBody>();
}

}  // namespace mf
