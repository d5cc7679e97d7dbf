#include "game/field/FieldTypes.h"

#include "engine/scene/TypeRegistry.h"

namespace mf {

void RegisterFieldTypes() {
    [[maybe_unused]] TypeRegistry& r = TypeRegistry::Global();
}

}  // namespace mf
