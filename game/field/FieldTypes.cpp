/*
 * Registers the field's data asset and its components with the global type registry, including the
 * LOD handler and standing-blades mesh that the grass generator adds to its object at run time.
 */
#include "game/field/FieldTypes.h"

#include "engine/scene/TypeRegistry.h"
#include "game/field/DisableBorder.h"
#include "game/field/EntitiesPlacer.h"
#include "game/field/FieldData.h"
#include "game/field/GrassGenerator.h"
#include "game/field/GrassGround.h"
#include "game/field/LODHandler.h"
#include "game/field/StandingBladesMesh.h"

namespace mf {

void RegisterFieldTypes() {
    TypeRegistry& r = TypeRegistry::Global();
    r.Register<FieldData>();
    r.Register<GrassGenerator>();
    r.Register<GrassGround>();
    r.Register<LODHandler>();
    r.Register<StandingBladesMesh>();
    r.Register<EntitiesPlacer>();
    r.Register<DisableBorder>();
}

}  // namespace mf
