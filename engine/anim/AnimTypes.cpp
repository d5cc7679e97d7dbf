/*
 * Enters Animator and AnimationClip in the global type registry, so the loader knows them.
 */
#include "engine/anim/AnimTypes.h"

#include "engine/anim/AnimationClip.h"
#include "engine/anim/Animator.h"
#include "engine/scene/TypeRegistry.h"

namespace mf {

void RegisterAnimTypes() {
    TypeRegistry& r = TypeRegistry::Global();
    r.Register<Animator>();
    r.Register<AnimationClip>();
}

}  // namespace mf
