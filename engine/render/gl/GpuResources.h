// The GPU copies of meshes and textures. A mesh or texture is uploaded the first time it is drawn or
// sampled and again only when its Version() has moved; render textures get a framebuffer when first
// drawn into. Objects are keyed by address and checked against their owner, so a new asset that
// happens to reuse a freed address never inherits another's buffers; CollectGarbage frees what
// belonged to assets that no longer exist.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Mesh.h"
#include "engine/render/Texture.h"

namespace mf {

// The renderer's vertex: attribute 0 position, 1 normal, 2 uv, 3 colour (normalised bytes).
struct GpuVertex {
    float Position[3];
    float Normal[3];
    float Uv[2];
    uint8_t Color[4];
};

// Binds the vertex array and buffer and describes GpuVertex's attributes to GL (position 0, normal 1,
// uv 2, colour 3). The vertex array stays bound, so callers can add an index buffer before unbinding.
void BindVertexLayout(unsigned vertexArray, unsigned vertexBuffer);

struct GpuMesh {
    unsigned VertexArray = 0;
    unsigned VertexBuffer = 0;
    unsigned IndexBuffer = 0;
    int IndexCount = 0;  // the indices drawn
    unsigned IndexType = 0;
    size_t VertexBytes = 0;
    size_t IndexBytes = 0;
    uint32_t Version = 0;
    uint32_t IndexVersion = 0;
    std::weak_ptr<const void> Owner;
    bool Shared = false;
};

struct GpuTexture {
    unsigned Texture = 0;
    unsigned Framebuffer = 0;
    unsigned DepthBuffer = 0;
    int Width = 0;
    int Height = 0;
    uint32_t Version = 0;
    int Filter = -1;
    int Wrap = -1;
    bool Mips = false;
    std::weak_ptr<const void> Owner;
    bool Shared = false;
};

class GpuResources {
public:
    GpuResources();
    ~GpuResources();
    GpuResources(const GpuResources&) = delete;
    GpuResources& operator=(const GpuResources&) = delete;

    // The mesh's buffers, uploaded if it changed.
    const GpuMesh& MeshFor(const Mesh& mesh);
    // Whether the mesh has buffers here (up to date or not).
    bool HasMesh(const Mesh& mesh) const { return _meshes.count(&mesh) != 0; }
    // The texture to sample, uploaded if it changed and with its filter and wrap modes applied.
    unsigned TextureFor(const Texture& texture);
    // A framebuffer that draws into the render texture (changes made on the CPU side uploaded first);
    // with a depth buffer when the texture has one.
    unsigned FramebufferFor(const RenderTexture& texture);
    // After the GPU drew into the texture: its CPU pixels are stale, its GPU image is the truth.
    void DrawnInto(const RenderTexture& texture);
    // The GPU image of a render texture, bottom row first.
    void ReadBack(const RenderTexture& texture, std::vector<Rgba>& pixels);
    // Room for this many meshes and textures, so that their first upload adds no bucket array.
    void Reserve(size_t meshes, size_t textures) {
        _meshes.reserve(meshes);
        _textures.reserve(textures);
    }
    // Frees the GPU objects of meshes and textures that have been destroyed.
    void CollectGarbage();

    // Counts of uploads since start, to show that unchanged data stays on the GPU.
    uint64_t MeshUploads() const { return _meshUploads; }
    uint64_t TextureUploads() const { return _textureUploads; }
    size_t LiveMeshes() const { return _meshes.size(); }
    size_t LiveTextures() const { return _textures.size(); }

private:
    GpuTexture& Entry(const Texture& texture);
    void Upload(const Texture& texture, GpuTexture& entry);
    void ApplySampling(const Texture& texture, GpuTexture& entry);
    void UploadMesh(const Mesh& mesh, GpuMesh& entry);
    // Indices first .. first + count - 1 of the whole index list into the mesh's bound index buffer.
    void UploadIndexRange(const Mesh& mesh, size_t first, size_t count);
    // Brings the indices up to date after in-place index changes.
    void UpdateIndices(const Mesh& mesh, GpuMesh& entry);
    static void Release(GpuMesh& entry);
    static void Release(GpuTexture& entry);
    // Drops the entries of assets that have been destroyed; the GL objects go with them.
    template <class Map>
    static void SweepExpired(Map& map);

    std::unordered_map<const Mesh*, GpuMesh> _meshes;
    std::unordered_map<const Texture*, GpuTexture> _textures;
    std::vector<GpuVertex> _vertexStaging;
    std::vector<uint8_t> _byteStaging;
    std::vector<Mesh::IndexRange> _indexRanges;
    uint64_t _meshUploads = 0;
    uint64_t _textureUploads = 0;
};

}  // namespace mf
