// The field objects' shapes, unit-sized around the origin and coloured by their vertices, for scene
// data to name on a MeshFilter: "crate" (a planked crate with a dark frame), "plank" (one of its
// boards), "carrot_slice" (a frustum, 0.4 at the bottom, 0.5 at the top, y -0.5..0.5),
// "carrot_tip" (the carrot's pointed tip), "leaf_tuft" (leaves rising from the origin to about 1 up)
// and "ring" (outer radius 0.5, y -0.5..0.5: the rim of a pressure plate).
#pragma once

namespace mf {

// Adds them to the engine's named shapes (engine/render/Mesh.h).
void RegisterFieldObjectShapes();

}  // namespace mf
