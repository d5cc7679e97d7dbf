/*
 * Stores a mesh's vertices and submesh triangles, keeps their bounds current, records which index
 * ranges changed, and builds a few basic shapes. The setters check their input, store it,
 * recompute bounds and then call Touch(). Vertices have to be set before triangles, because
 * indices are checked against them and the bounds are read through them. Index edits made in place
 * are reported through MarkIndicesChanged and collected by TakeIndexChanges, which empties the
 * record. Named shapes are built on first request and shared from then on.
 */
#include "engine/render/Mesh.h"

#include <algorithm>
#include <map>
#include <stdexcept>

#include "engine/core/Assert.h"

namespace mf {

void Mesh::CheckVertexCount([[maybe_unused]] size_t count) const {
    MOWFIELD_ASSERT(IndexWidth != IndexFormat::UInt16 || count <= MAX_VERTICES_16BIT);
}

// The loop is compiled only with asserts on, so other builds don't pay for walking every index.
void Mesh::CheckIndices([[maybe_unused]] const std::vector<uint32_t>& triangles) const {
#if MOWFIELD_ASSERTS
    for (uint32_t i : triangles) MOWFIELD_ASSERT(i < _vertices.size());
#endif
}

// Triangles already set are kept and the bounds pass reads through them, so the new vertices must
// still cover every index in use.
void Mesh::SetVertices(std::vector<Vec3> vertices) {
    CheckVertexCount(vertices.size());
    _vertices = std::move(vertices);
    RecalculateBounds(-1);
    Touch();
}

// For data edited in place: repeats the checks and bounds work that the setters would have done.
void Mesh::MarkChanged() {
    CheckVertexCount(_vertices.size());
    for (const SubMesh& s : _subMeshes) CheckIndices(s.Triangles);
    RecalculateBounds(-1);
    Touch();
}

// A submesh past the end grows the list, leaving empty ones between: with one submesh present,
// setting number 3 also creates 1 and 2.
void Mesh::SetTriangles(std::vector<uint32_t> triangles, int subMesh) {
    CheckIndices(triangles);
    if (subMesh >= static_cast<int>(_subMeshes.size())) _subMeshes.resize(subMesh + 1);
    _subMeshes[subMesh].Triangles = std::move(triangles);
    RecalculateBounds(subMesh);
    Touch();
}

// A negative count means draw everything. An unchanged count leaves the version alone, so calling
// this every frame costs nothing.
void Mesh::SetDrawnIndexCount(int count) {
    if (count == _drawnIndexCount) return;
    _drawnIndexCount = count;
    ++_indexVersion;
}

size_t Mesh::DrawnIndexCount() const {
    size_t all = 0;
    for (const SubMesh& s : _subMeshes) all += s.Triangles.size();
    // With 36 indices stored, a limit of 12 gives 12 and a limit of 100 gives 36.
    return _drawnIndexCount < 0 ? all : std::min(all, static_cast<size_t>(_drawnIndexCount));
}

// The version grows even when no range is added. Once everything is marked as changed, single
// ranges no longer matter until the record is taken.
void Mesh::MarkIndicesChanged(size_t first, size_t count) {
    ++_indexVersion;
    if (_allIndicesChanged || count == 0) return;
    IndexRange* last = _indexRangeCount > 0 ? &_indexRanges[_indexRangeCount - 1] : nullptr;
    // Only a range starting exactly where the last one ended is merged: {0, 6} followed by first
    // 6, count 3 becomes {0, 9}.
    if (last && last->First + last->Count == first) {
        last->Count += static_cast<uint32_t>(count);
    } else if (_indexRangeCount < MAX_INDEX_RANGES) {
        _indexRanges[_indexRangeCount++] = {static_cast<uint32_t>(first), static_cast<uint32_t>(count)};
    } else {
        // No slot is left, so the record gives up on ranges and reports all indices as changed.
        _allIndicesChanged = true;
    }
}

// On false the ranges are incomplete and the caller must treat all indices as changed. Taking the
// record resets it although the method is const, so a second reader would miss those changes.
bool Mesh::TakeIndexChanges(std::vector<IndexRange>& ranges) const {
    ranges.assign(_indexRanges.begin(), _indexRanges.begin() + _indexRangeCount);
    const bool all = _allIndicesChanged;
    _indexRangeCount = 0;
    _allIndicesChanged = false;
    return !all;
}

// Divides per submesh, so leftover indices are dropped (7 count as 2 triangles), and ignores the
// drawn index limit.
size_t Mesh::TriangleCount() const {
    size_t n = 0;
    for (const SubMesh& s : _subMeshes) n += s.Triangles.size() / 3;
    return n;
}

namespace {
// Bounds of the vertices picked by `at(k)` for k < count.
template <class At>
Box3 BoundsOf(const std::vector<Vec3>& vertices, size_t count, At at) {
    // Must come before the first lookup below, which needs at least one vertex.
    if (count == 0) return Box3{};
    Vec3 mn = vertices[at(0)], mx = mn;
    for (size_t k = 1; k < count; ++k) {
        const Vec3& v = vertices[at(k)];
        mn = {v.x < mn.x ? v.x : mn.x, v.y < mn.y ? v.y : mn.y, v.z < mn.z ? v.z : mn.z};
        mx = {v.x > mx.x ? v.x : mx.x, v.y > mx.y ? v.y : mx.y, v.z > mx.z ? v.z : mx.z};
    }
    return Box3::FromMinMax(mn, mx);
}
}  // namespace

// A negative number does the whole mesh and then each submesh. The mesh's box covers all vertices,
// even unused ones; a submesh's box covers only those its triangles name.
void Mesh::RecalculateBounds(int subMesh) {
    if (subMesh < 0) {
        _bounds = BoundsOf(_vertices, _vertices.size(), [](size_t k) { return k; });
        for (int i = 0; i < SubMeshCount(); ++i) RecalculateBounds(i);
        return;
    }
    const std::vector<uint32_t>& t = _subMeshes[subMesh].Triangles;
    _subMeshes[subMesh].Bounds = BoundsOf(_vertices, t.size(), [&t](size_t k) { return t[k]; });
}

// Four vertices per face, 24 in all, since faces meeting at a corner need different normals there.
std::shared_ptr<Mesh> Mesh::Cube() {
    auto m = std::make_shared<Mesh>();
    m->Name = "Cube";
    std::vector<Vec3> v, n;
    std::vector<Vec2> uv;
    std::vector<uint32_t> t;
    const Vec3 normals[6] = {Vec3::Right(), Vec3::Left(), Vec3::Up(), Vec3::Down(), Vec3::Forward(), Vec3::Back()};
    for (Vec3 nrm : normals) {
        // The helper axis must not be parallel to the normal, or the cross product would be zero;
        // the up and down faces therefore use forward.
        Vec3 a = std::fabs(nrm.y) > 0.5f ? Vec3::Forward() : Vec3::Up();
        Vec3 b = Cross(nrm, a);  // completes a frame in which (b, a) winds clockwise seen from outside
        uint32_t base = static_cast<uint32_t>(v.size());
        const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
        for (auto& c : corners) {
            v.push_back(nrm * 0.5f + b * (c[0] * 0.5f) + a * (c[1] * 0.5f));
            n.push_back(nrm);
            uv.push_back({(c[0] + 1) * 0.5f, (c[1] + 1) * 0.5f});
        }
        for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) t.push_back(base + i);
    }
    m->SetVertices(std::move(v));
    m->SetTriangles(std::move(t));
    m->SetNormals(std::move(n));
    m->SetUVs(std::move(uv));
    return m;
}

// Lies flat in the xz plane, one unit on a side, facing up.
std::shared_ptr<Mesh> Mesh::Quad() {
    auto m = std::make_shared<Mesh>();
    m->Name = "Quad";
    m->SetVertices({{-0.5f, 0, -0.5f}, {-0.5f, 0, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0, -0.5f}});
    m->SetTriangles({0, 1, 2, 0, 2, 3});
    m->SetNormals({Vec3::Up(), Vec3::Up(), Vec3::Up(), Vec3::Up()});
    m->SetUVs({{0, 0}, {0, 1}, {1, 1}, {1, 0}});
    return m;
}

// The segment count must be above zero, as angles are divided by it. Eight segments give 18 side
// vertices and 10 per cap, 38 in all.
std::shared_ptr<Mesh> Mesh::Cylinder(int segments) {
    auto m = std::make_shared<Mesh>();
    m->Name = "Cylinder";
    std::vector<Vec3> v, n;
    std::vector<Vec2> uv;
    std::vector<uint32_t> t;
    // Runs one column past the last segment: the seam's vertices are doubled so that u can end at
    // 1 where it also starts at 0.
    for (int i = 0; i <= segments; ++i) {
        float a = 2 * PI * static_cast<float>(i) / static_cast<float>(segments);
        Vec3 dir{std::sin(a), 0, std::cos(a)};
        for (float y : {-0.5f, 0.5f}) {
            v.push_back(dir * 0.5f + Vec3{0, y, 0});
            n.push_back(dir);
            uv.push_back({static_cast<float>(i) / static_cast<float>(segments), y + 0.5f});
        }
    }
    for (int i = 0; i < segments; ++i) {
        // Each column holds its bottom vertex, then its top one, so b and b + 1 are this column
        // and b + 2 and b + 3 the next.
        uint32_t b = static_cast<uint32_t>(i * 2);
        for (uint32_t k : {b, b + 1, b + 3, b, b + 3, b + 2}) t.push_back(k);
    }
    // The caps get rim vertices of their own because their normals point along y, not outwards.
    for (float y : {0.5f, -0.5f}) {
        uint32_t centre = static_cast<uint32_t>(v.size());
        Vec3 nrm{0, y * 2, 0};
        v.push_back({0, y, 0});
        n.push_back(nrm);
        uv.push_back({0.5f, 0.5f});
        for (int i = 0; i <= segments; ++i) {
            float a = 2 * PI * static_cast<float>(i) / static_cast<float>(segments);
            v.push_back({std::sin(a) * 0.5f, y, std::cos(a) * 0.5f});
            n.push_back(nrm);
            uv.push_back({0.5f + std::sin(a) * 0.5f, 0.5f + std::cos(a) * 0.5f});
        }
        for (int i = 0; i < segments; ++i) {
            uint32_t a0 = centre + 1 + static_cast<uint32_t>(i);
            // The bottom cap swaps two indices so that it winds the right way when seen from
            // below.
            if (y > 0)
                for (uint32_t k : {centre, a0, a0 + 1}) t.push_back(k);
            else
                for (uint32_t k : {centre, a0 + 1, a0}) t.push_back(k);
        }
    }
    m->SetVertices(std::move(v));
    m->SetTriangles(std::move(t));
    m->SetNormals(std::move(n));
    m->SetUVs(std::move(uv));
    return m;
}

MF_REFLECT(Mesh) {}

namespace {

struct NamedShape {
    std::shared_ptr<Mesh> (*Make)() = nullptr;
    std::shared_ptr<Mesh> Made;
};

// Being local, the map is built on the first call, so shapes can be added even during static
// initialisation. The transparent comparison lets a string_view be looked up without making a
// string.
std::map<std::string, NamedShape, std::less<>>& NamedShapes() {
    static std::map<std::string, NamedShape, std::less<>> shapes = {
        {"cube", {[] { return Mesh::Cube(); }, nullptr}},
        {"quad", {[] { return Mesh::Quad(); }, nullptr}},
        {"cylinder", {[] { return Mesh::Cylinder(); }, nullptr}},
    };
    return shapes;
}

}  // namespace

void AddMeshShape(std::string name, std::shared_ptr<Mesh> (*make)()) {
    NamedShape& shape = NamedShapes()[std::move(name)];
    // Adding the same shape again (every fresh registration does) keeps the mesh already made.
    if (shape.Make == make) return;
    // A different maker under a known name drops the cached mesh; holders of the old one keep it.
    shape.Make = make;
    shape.Made = nullptr;
}

// Unknown names give nullptr. Callers share one mesh per name, so editing the result changes it
// for all of them.
std::shared_ptr<Mesh> FindMeshShape(std::string_view name) {
    auto it = NamedShapes().find(name);
    if (it == NamedShapes().end()) return nullptr;
    NamedShape& shape = it->second;
    if (!shape.Made) shape.Made = shape.Make();
    return shape.Made;
}

}  // namespace mf
