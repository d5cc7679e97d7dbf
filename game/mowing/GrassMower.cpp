/*
 * Passes the collider found at creation and the level manager's current field to Mow, which edits
 * that field's blades in place, treating alpha above zero as still standing.
 */
#include "game/mowing/GrassMower.h"

#include <vector>

#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/SceneObject.h"
#include "game/core/FrameStage.h"
#include "game/field/FieldData.h"
#include "game/level/LevelManager.h"

namespace mf {

void GrassMower::OnCreate() { _collider = GetObject().FindComponent<Collider>(); }

void GrassMower::OnUpdate() {
    Collider* cutter = _collider.Get();
    LevelManager* levels = LevelManager::Instance();
    // Looked up again every frame, so cutting moves on by itself when the current field changes.
    FieldData* field = levels ? levels->CurrentField() : nullptr;
    if (!cutter || !field) return;
    Mow(*field, cutter->Bounds(), GetScene().Systems().Get<PhysicsWorld>());
}

void GrassMower::Mow(FieldData& field, const Box3& bounds, PhysicsWorld& physics) {
    FieldParams& params = field.Params;
    std::vector<Rgba>& blades = params.grassColors;
    RayHit hit;
    for (const int index : params.GetIndicesBetwen(bounds.Min(), bounds.Max())) {
        Rgba& blade = blades[static_cast<size_t>(index)];
        // Cut blades cost nothing: no ray, and their neighbours were marked when they fell.
        if (!(blade.a > 0)) continue;
        const Vec3 base = params.GetPosition(index);
        // For a base at height 0 the ray starts at -5 and runs 10 units up to 5, so a cutter
        // slightly below or above the base still counts.
        if (!physics.Raycast(base - Vec3::Up() * REACH, Vec3::Up(), 2 * REACH, CUTTING_LAYER_MASK, hit)) continue;
        params.CutBlade(index);
        params.MarkAsPotentialScraps(index);
    }
}

MF_REFLECT(GrassMower) { t.Stage(FrameStage::Mowing); }

}  // namespace mf
