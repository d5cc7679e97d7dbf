/*
 * Remembers the level even before a mesh filter is known, so Setup can apply it. The level indexes
 * the array directly and must be 0 or 1.
 */
#include "game/field/LODHandler.h"

#include "engine/scene/SceneObject.h"

namespace mf {

void LODHandler::Setup(std::array<std::shared_ptr<Mesh>, 2> meshes) {
    _LODs = std::move(meshes);
    _meshFilter = GetObject().FindComponent<MeshFilter>();
    SetLevel(_level);
}

void LODHandler::SetLevel(int level) {
    _level = level;
    if (_meshFilter) _meshFilter->Geometry = _LODs[static_cast<size_t>(level)];
}

MF_REFLECT(LODHandler) { MF_METHOD(SetLevel); }

}  // namespace mf
