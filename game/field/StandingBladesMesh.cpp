/*
 * Setup groups each mesh's blades by grid cell and gives every blade a slot in the index list.
 * After that, OnAfterUpdate takes the rectangle of changed cells from the field and Sync moves the
 * blades there across the border between drawn and undrawn slots. Vertices never move: Swap
 * exchanges two blades' slots and WriteSlot rewrites their indices. Setup has to come first, as
 * the tables and the field are empty until then.
 */
#include "game/field/StandingBladesMesh.h"

#include <utility>

#include "engine/scene/SceneObject.h"
#include "game/core/FrameStage.h"

namespace mf {

namespace {
constexpr int N = FieldParams::TEXTURE_SIZE;
// CellRect bounds are inclusive, hence N - 1.
constexpr CellRect WHOLE_FIELD{0, N - 1, 0, N - 1};
}  // namespace

void StandingBladesMesh::Setup(std::shared_ptr<FieldData> field, const std::array<std::shared_ptr<Mesh>, 2>& meshes,
                               const std::array<BladeShape, 2>& shapes,
                               const std::array<std::vector<int>, 2>& bladeCells) {
    _field = std::move(field);
    for (size_t k = 0; k < _lods.size(); ++k) {
        Lod& lod = _lods[k];
        lod.mesh = meshes[k];
        lod.shape = shapes[k];
        const std::vector<int>& cells = bladeCells[k];
        const int blades = static_cast<int>(cells.size());
        // Blades by cell, counted then placed.
        lod.cellFirst.assign(FieldParams::BLADE_COUNT + 1, 0);
        // Counting one place ahead lets the running sum turn counts into starts: blades in cells
        // 2, 0, 2 give starts 0, 1, 1, 3 and cellBlades 1, 0, 2.
        for (int cell : cells) ++lod.cellFirst[static_cast<size_t>(cell) + 1];
        for (int c = 0; c < FieldParams::BLADE_COUNT; ++c) lod.cellFirst[c + 1] += lod.cellFirst[c];
        lod.cellBlades.assign(static_cast<size_t>(blades), 0);
        // A copy to advance while placing, so that cellFirst keeps the starts.
        std::vector<int> fill(lod.cellFirst.begin(), lod.cellFirst.end() - 1);
        for (int b = 0; b < blades; ++b) lod.cellBlades[static_cast<size_t>(fill[cells[b]]++)] = b;
        lod.slotOfBlade.resize(static_cast<size_t>(blades));
        lod.bladeOfSlot.resize(static_cast<size_t>(blades));
        // Relies on the mesh's index list still being in blade order; slots over a reordered list
        // would name the wrong blades.
        for (int b = 0; b < blades; ++b) lod.slotOfBlade[b] = lod.bladeOfSlot[b] = b;
        lod.live = blades;  // as built: every blade in its own slot
        Sync(lod, WHOLE_FIELD);
    }
    // Everything is in order now; what changed before this point is already taken into account.
    CellRect ignored{};
    _field->Params.TakeChangedCells(CellWatcher::GrassMesh, ignored);
}

void StandingBladesMesh::OnAfterUpdate() {
    CellRect changed{};
    if (!_field || !_field->Params.TakeChangedCells(CellWatcher::GrassMesh, changed)) return;
    for (Lod& lod : _lods) Sync(lod, changed);
}

void StandingBladesMesh::Sync(Lod& lod, const CellRect& cells) {
    if (!lod.mesh) return;
    const std::vector<Rgba>& colors = _field->Params.grassColors;
    for (int r = cells.rowMin; r <= cells.rowMax; ++r)
        for (int c = cells.colMin; c <= cells.colMax; ++c) {
            const int cell = r * N + c;
            // A cell beyond the end of the colour list counts as cut.
            const bool stands = static_cast<size_t>(cell) < colors.size() && colors[static_cast<size_t>(cell)].a > 0.0f;
            for (int k = lod.cellFirst[cell]; k < lod.cellFirst[cell + 1]; ++k) {
                // Looked up afresh for each blade, since an earlier swap may have moved it.
                const int slot = lod.slotOfBlade[static_cast<size_t>(lod.cellBlades[static_cast<size_t>(k)])];
                const bool drawn = slot < lod.live;
                // With 5 live, cutting the blade in slot 1 swaps it with slot 4 and leaves 4 live;
                // regrowing it from slot 4 needs no swap and makes 5 again.
                if (drawn && !stands)
                    Swap(lod, slot, --lod.live);
                else if (!drawn && stands)
                    Swap(lod, slot, lod.live++);
            }
        }
    lod.mesh->SetDrawnIndexCount(lod.live * static_cast<int>(lod.shape.pattern.size()));
}

void StandingBladesMesh::Swap(Lod& lod, int slotA, int slotB) {
    if (slotA == slotB) return;
    // bladeOfSlot is swapped first because the two lines below read it to keep slotOfBlade its
    // exact inverse.
    std::swap(lod.bladeOfSlot[static_cast<size_t>(slotA)], lod.bladeOfSlot[static_cast<size_t>(slotB)]);
    lod.slotOfBlade[static_cast<size_t>(lod.bladeOfSlot[static_cast<size_t>(slotA)])] = slotA;
    lod.slotOfBlade[static_cast<size_t>(lod.bladeOfSlot[static_cast<size_t>(slotB)])] = slotB;
    WriteSlot(lod, slotA);
    WriteSlot(lod, slotB);
}

void StandingBladesMesh::WriteSlot(Lod& lod, int slot) {
    const size_t per = lod.shape.pattern.size();
    // Blade 7 with 4 vertices starts at vertex 28, so the full pattern gives 28, 29, 30, 28, 31,
    // 29.
    const uint32_t first = static_cast<uint32_t>(lod.bladeOfSlot[static_cast<size_t>(slot)] * lod.shape.vertices);
    std::vector<uint32_t>& indices = lod.mesh->MutableTriangles(0);
    for (size_t k = 0; k < per; ++k) indices[slot * per + k] = first + lod.shape.pattern[k];
    lod.mesh->MarkIndicesChanged(slot * per, per);
}

// After the mower and the scraps remover, like the shadow pass.
MF_REFLECT(StandingBladesMesh) { t.Stage(FrameStage::Passes); }

}  // namespace mf
