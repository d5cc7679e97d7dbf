// The field objects' shapes, unit-sized around the origin and coloured by their vertices, for scene
// data to name on a MeshFilter: "crate" (a planked crate with a dark frame), "plank" (one of its
// boards), "carrot_slice" (a frustum, 0.4 at the bottom, 0.5 at the top, y -0.5..0.5),
// "carrot_tip" (the carrot's pointed tip), "leaf_tuft" (leaves rising from the origin to about 1 up)
// "ring" (outer radius 0.5, y -0.5..0.5: the rim of a pressure plate), and lying in the x-z plane,
// radius 0.5: "saw" (a steel blade, y -0.5..0.5, with hooked teeth, a bright groove, a red hub and
// a bolt, lit from one side: the blade on the saw-bonus button, in 3D), "saw_blur" (the smear of a
// spinning blade's teeth, white fading behind each tooth, for a transparent material on a child of
// the blade) and "star" (a faceted gold star rising 0.14 above and below the plane, in two golds for
// an unlit material, its underside first so that drawn blended from above its top covers it;
// spinning about y, it always shows its face to a camera above). The country
// beyond the fields, standing on y = 0: "grove" (trees and bushes in a clump about 12 x 10 round the
// origin), "farm_fence" (posts and rails 44 along x from the origin), "farm" (a red barn and a silo,
// about 18 x 8) and "patchwork" (furrowed plots of crops, 44 along x by 60 along z from the origin).
#pragma once

namespace mf {

// Adds them to the engine's named shapes (engine/render/Mesh.h).
void RegisterFieldObjectShapes();

}  // namespace mf
