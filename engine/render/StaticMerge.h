// Scenery that never moves, changes or disappears can be drawn as one mesh per material instead of
// one draw per object. Merging is done once, when the scenery is laid out; the merged meshes are
// ordinary meshes on ordinary renderers, so culling, layers and the GPU warm-up treat them like any
// other. Only drawing changes: the parts keep their objects, colliders and components, and only their
// renderers are switched off.
#pragma once

#include <vector>

namespace mf {

class MeshDrawer;
class SceneObject;

struct StaticMergeResult {
    int Merged = 0;  // parts now drawn by a merged mesh
    int Meshes = 0;  // merged meshes made
};

// Merges `parts` (renderers under `root`, active or not yet) that share a material, a layer and a
// shadow setting into one mesh each, held by a new child of `root` placed at its origin, so the
// merged meshes move with `root`. Vertices are taken into `root`'s coordinates; normals are carried
// through the same transforms the renderer applies to the parts, so the parts look exactly as
// before. Parts without a mesh or material, or not under `root`, are left alone. With
// `mergeCopiesOfOneMesh` false, a group whose parts all show the same mesh is left alone as well:
// the renderer already draws such copies together, across roots, in one call.
StaticMergeResult MergeStaticRenderers(SceneObject& root, const std::vector<MeshDrawer*>& parts,
                                       bool mergeCopiesOfOneMesh);

}  // namespace mf
