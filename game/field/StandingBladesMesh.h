// Keeps a field's two grass meshes drawing only their standing blades, so a mowed field costs the
// renderer less than a fresh one. Each mesh keeps its standing blades at the front of its index list
// and draws just those: a cut blade swaps places with the last standing one, a regrown one with the
// first cut one, and only the swapped indices go to the GPU. The grass shader still hides a cut
// blade, so what the player sees never depends on this being up to date.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "engine/render/Mesh.h"
#include "engine/scene/Component.h"
#include "game/field/FieldData.h"

namespace mf {

class StandingBladesMesh : public Component {
    MF_TYPE(StandingBladesMesh)
public:
    // How one level of detail lays out a blade: its vertices follow one another, and its triangles
    // index them through `pattern` (offsets from the blade's first vertex).
    struct BladeShape {
        int vertices;
        std::vector<uint32_t> pattern;
    };
    // `bladeCells[k][b]` is the grid cell whose texel blade b of mesh k shows. Sorts the meshes'
    // blades at once.
    void Setup(std::shared_ptr<FieldData> field, const std::array<std::shared_ptr<Mesh>, 2>& meshes,
               const std::array<BladeShape, 2>& shapes, const std::array<std::vector<int>, 2>& bladeCells);

    void OnAfterUpdate() override;

    // The blades mesh k draws now.
    int DrawnBlades(int k) const { return _lods[static_cast<size_t>(k)].live; }

private:
    struct Lod {
        std::shared_ptr<Mesh> mesh;
        BladeShape shape;
        std::vector<int> cellFirst;  // blades of cell c: cellBlades[cellFirst[c] .. cellFirst[c + 1])
        std::vector<int> cellBlades;
        std::vector<int> slotOfBlade;
        std::vector<int> bladeOfSlot;
        int live = 0;  // slots 0 .. live - 1 hold the standing blades
    };
    void Sync(Lod& lod, const CellRect& cells);
    void Swap(Lod& lod, int slotA, int slotB);
    void WriteSlot(Lod& lod, int slot);

    std::shared_ptr<FieldData> _field;
    std::array<Lod, 2> _lods;
};

}  // namespace mf
