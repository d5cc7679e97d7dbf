// A triangle mesh: vertices with normals, one UV channel and colours, and triangle lists per
// sub-mesh. With the default 16-bit index format a mesh holds at most 65,535 vertices.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/Asset.h"

namespace mf {

enum class IndexFormat { UInt16, UInt32 };

class Mesh : public Asset {
    MF_TYPE(Mesh)
public:
    static constexpr size_t MAX_VERTICES_16BIT = 65535;

    std::string Name;
    IndexFormat IndexWidth = IndexFormat::UInt16;

    // The vertices must fit the index format (MOWFIELD_ASSERT).
    void SetVertices(std::vector<Vec3> vertices);
    // Every index must name a vertex (MOWFIELD_ASSERT).
    void SetTriangles(std::vector<uint32_t> triangles, int subMesh = 0);
    void SetUVs(std::vector<Vec2> uvs) {
        _uvs = std::move(uvs);
        Touch();
    }
    void SetColors(std::vector<Rgba> colors) {
        _colors = std::move(colors);
        Touch();
    }
    void SetNormals(std::vector<Vec3> normals) {
        _normals = std::move(normals);
        Touch();
    }

    // In-place updates for meshes rewritten every frame (particles): write through these buffers,
    // resizing them within the capacity they already have so nothing allocates, then call
    // MarkChanged. Triangles index the vertices as in SetTriangles.
    std::vector<Vec3>& MutableVertices() { return _vertices; }
    std::vector<Vec3>& MutableNormals() { return _normals; }
    std::vector<Vec2>& MutableUVs() { return _uvs; }
    std::vector<Rgba>& MutableColors() { return _colors; }
    std::vector<uint32_t>& MutableTriangles(int subMesh = 0) { return _subMeshes[subMesh].Triangles; }
    // Recomputes the bounds and bumps Version after writes through the buffers above. Throws like
    // SetVertices and SetTriangles when the vertices do not fit the index format or an index names a
    // missing vertex.
    void MarkChanged();

    // Meshes that keep what they show at the front of their index list (the grass keeps its standing
    // blades there): only the first `count` indices of sub-mesh 0 are drawn; -1 draws them all.
    void SetDrawnIndexCount(int count);
    // The indices drawn: the drawn count, or every index when none is set.
    size_t DrawnIndexCount() const;
    // After indices first .. first + count - 1 of sub-mesh 0 were rewritten in place through
    // MutableTriangles: the GPU backend updates just those. Neither the bounds nor Version move, so
    // the indices must keep naming vertices the mesh has.
    void MarkIndicesChanged(size_t first, size_t count);

    struct IndexRange {
        uint32_t First = 0, Count = 0;
    };
    // What the GPU backend needs to bring its copy of the indices up to date: IndexVersion moves on
    // every change of the indices or the drawn count. The changed ranges are kept until the backend
    // takes them; once too many pile up, everything counts as changed.
    uint32_t IndexVersion() const { return _indexVersion; }
    bool TakeIndexChanges(std::vector<IndexRange>& ranges) const;

    const std::vector<Vec3>& Vertices() const { return _vertices; }
    const std::vector<Vec3>& Normals() const { return _normals; }
    const std::vector<Vec2>& UVs() const { return _uvs; }
    const std::vector<Rgba>& Colors() const { return _colors; }
    const std::vector<uint32_t>& Triangles(int subMesh = 0) const { return _subMeshes[subMesh].Triangles; }
    int SubMeshCount() const { return static_cast<int>(_subMeshes.size()); }
    // Bounds of the vertices a sub-mesh uses, in the mesh's own coordinates.
    const Box3& SubMeshBounds(int subMesh) const { return _subMeshes[subMesh].Bounds; }
    const Box3& Bounds() const { return _bounds; }
    size_t TriangleCount() const;
    uint32_t Version() const { return _version; }

    // A unit cube, a flat quad on y = 0 facing up, and a cylinder along y (radius 0.5, height 1):
    // building blocks for scene data.
    static std::shared_ptr<Mesh> Cube();
    static std::shared_ptr<Mesh> Quad();
    static std::shared_ptr<Mesh> Cylinder(int segments = 16);

private:
    struct SubMesh {
        std::vector<uint32_t> Triangles;
        Box3 Bounds;
    };
    void Touch() {
        ++_version;
        ++_indexVersion;
        _indexRangeCount = 0;
        _allIndicesChanged = false;
    }
    void CheckVertexCount(size_t count) const;
    void CheckIndices(const std::vector<uint32_t>& triangles) const;
    // One sub-mesh, or with -1 the whole mesh and every sub-mesh.
    void RecalculateBounds(int subMesh);

    std::vector<Vec3> _vertices;
    std::vector<Vec3> _normals;
    std::vector<Vec2> _uvs;
    std::vector<Rgba> _colors;
    std::vector<SubMesh> _subMeshes = std::vector<SubMesh>(1);
    Box3 _bounds;
    uint32_t _version = 1;
    uint32_t _indexVersion = 1;
    int _drawnIndexCount = -1;
    static constexpr int MAX_INDEX_RANGES = 64;
    mutable std::array<IndexRange, MAX_INDEX_RANGES> _indexRanges{};
    mutable int _indexRangeCount = 0;
    mutable bool _allIndicesChanged = false;
};

// Shapes that scene data names by a word (a MeshFilter's `Shape`): the engine's building blocks
// "cube", "quad" and "cylinder", and those the game adds. Each is made on first use
// and shared by every filter that names it.
void AddMeshShape(std::string name, std::shared_ptr<Mesh> (*make)());
// The shared mesh of a shape, or nullptr for a name nobody added.
std::shared_ptr<Mesh> FindMeshShape(std::string_view name);

}  // namespace mf
