/*
 * Enters the renderer's assets and components into the global TypeRegistry, which is held by
 * reference, so the entries go into the shared registry itself and outlast this call.
 */
#include "engine/render/RenderTypes.h"

#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshDrawer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/scene/TypeRegistry.h"

namespace mf {

void RegisterRenderTypes() {
    TypeRegistry& r = TypeRegistry::Global();
    r.Register<Material>();
    r.Register<Mesh>();
    r.Register<ImageTexture>();
    r.Register<RenderTexture>();
    r.Register<MeshFilter>();
    r.Register<MeshDrawer>();
    r.Register<Camera>();
    r.Register<ParticleSystem>();
    r.Register<Light>();
}

}  // namespace mf
