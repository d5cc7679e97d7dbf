// A fingerprint of a field's grass as built: every byte of both meshes (positions, indices, UVs,
// colours, normals, in order), the indices drawn, and the field model's colours and mask. Two builds
// with the same fingerprint grew the same blades, bit for bit.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/render/Mesh.h"
#include "game/field/GrassGenerator.h"
#include "game/field/LODHandler.h"

namespace mf::test {

class BladeFingerprint {
public:
    template <class T>
    void Add(const std::vector<T>& values) {
        Add(values.size());
        Bytes(values.data(), values.size() * sizeof(T));
    }
    void Add(uint64_t v) { Bytes(&v, sizeof v); }
    void Add(const Mesh& m) {
        Add(m.Vertices());
        Add(m.Triangles(0));
        Add(m.UVs());
        Add(m.Colors());
        Add(m.Normals());
        Add(m.DrawnIndexCount());
    }
    void Add(const GrassGenerator& g) {
        for (const auto& mesh : g.LOD->Meshes()) Add(*mesh);
        Add(g.Field->Params.grassColors);
        Add(g.Field->Params.grassMask);
    }
    uint64_t Value() const { return _hash; }

private:
    void Bytes(const void* data, size_t n) {
        // FNV-1a, 64 bits
        const auto* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < n; ++i) _hash = (_hash ^ p[i]) * 0x100000001b3ull;
    }
    uint64_t _hash = 0xcbf29ce484222325ull;
};

}  // namespace mf::test
