#include "engine/render/gl/GpuResources.h"

#include <cstddef>

#include "engine/core/Log.h"
#include "engine/platform/GLApi.h"

namespace mf {

void BindVertexLayout(unsigned vertexArray, unsigned vertexBuffer) {
    // The vertex array comes first because it records the attribute settings, and the buffer must
    // be bound before the pointer calls because each glVertexAttribPointer captures the current
    // GL_ARRAY_BUFFER.
    glBindVertexArray(vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    const auto stride = static_cast<GLsizei>(sizeof(GpuVertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(GpuVertex, Position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(GpuVertex, Normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(GpuVertex, Uv)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(offsetof(GpuVertex, Color)));
}

namespace {

// Compares control blocks, not object addresses. An expired weak_ptr still holds its control
// block, so a new shared asset at a freed address is told apart from the old one. Two empty
// pointers compare equal.
bool SameOwner(const std::weak_ptr<const void>& a, const std::weak_ptr<const void>& b) {
    return !a.owner_before(b) && !b.owner_before(a);
}

// Adding 0.5 before truncation rounds to nearest: 0.5 gives 127.5 + 0.5 = 128, and 1.0 gives
// 255.5, cut to 255.
uint8_t ToByte(float v) { return static_cast<uint8_t>(Clamp01(v) * 255.0f + 0.5f); }

}  // namespace

template <class Map>
void GpuResources::SweepExpired(Map& map) {
    for (auto it = map.begin(); it != map.end();) {
        // An empty weak_ptr also reports expired, so Shared is needed to spare assets that never
        // had a shared owner; they would otherwise be freed while still in use.
        if (it->second.Shared && it->second.Owner.expired()) {
            Release(it->second);
            it = map.erase(it);
        } else {
            ++it;
        }
    }
}

GpuResources::GpuResources() = default;

GpuResources::~GpuResources() {
    for (auto& [mesh, entry] : _meshes) Release(entry);
    for (auto& [texture, entry] : _textures) Release(entry);
}

// Resetting the entry puts VertexArray and Version back to 0, so the next MeshFor that reuses it
// creates new objects and uploads in full.
void GpuResources::Release(GpuMesh& e) {
    if (e.VertexArray) glDeleteVertexArrays(1, &e.VertexArray);
    if (e.VertexBuffer) glDeleteBuffers(1, &e.VertexBuffer);
    if (e.IndexBuffer) glDeleteBuffers(1, &e.IndexBuffer);
    e = {};
}

void GpuResources::Release(GpuTexture& e) {
    if (e.Framebuffer) glDeleteFramebuffers(1, &e.Framebuffer);
    if (e.DepthBuffer) glDeleteRenderbuffers(1, &e.DepthBuffer);
    if (e.Texture) glDeleteTextures(1, &e.Texture);
    e = {};
}

void GpuResources::CollectGarbage() {
    SweepExpired(_meshes);
    SweepExpired(_textures);
}

const GpuMesh& GpuResources::MeshFor(const Mesh& mesh) {
    std::weak_ptr<const void> owner = mesh.WeakSelf();
    auto [it, inserted] = _meshes.try_emplace(&mesh);
    GpuMesh& e = it->second;
    if (!inserted && !SameOwner(e.Owner, owner)) Release(e);
    if (!e.VertexArray) {
        e.Owner = owner;
        e.Shared = !owner.expired();
        glGenVertexArrays(1, &e.VertexArray);
        glGenBuffers(1, &e.VertexBuffer);
        glGenBuffers(1, &e.IndexBuffer);
        BindVertexLayout(e.VertexArray, e.VertexBuffer);
        // The element buffer binding is stored in the bound vertex array, so this must come before
        // the unbind; later uploads reach the right index buffer just by binding the vertex array.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, e.IndexBuffer);
        glBindVertexArray(0);
    }
    // A full upload also sends the indices and records IndexVersion, so the cheaper index update
    // is considered only when the vertex data is current.
    if (e.Version != mesh.Version())
        UploadMesh(mesh, e);
    else if (e.IndexVersion != mesh.IndexVersion())
        UpdateIndices(mesh, e);
    return e;
}

// The caller must have bound the mesh's vertex array. The range counts indices, not bytes: first =
// 6 and count = 3 with 16-bit indices writes 6 bytes at offset 12.
void GpuResources::UploadIndexRange(const Mesh& mesh, size_t first, size_t count) {
    const bool narrow = mesh.IndexWidth == IndexFormat::UInt16;
    const size_t indexSize = narrow ? sizeof(uint16_t) : sizeof(uint32_t);
    _byteStaging.resize(count * indexSize);
    const std::vector<uint32_t>& indices = mesh.Triangles(0);
    for (size_t k = 0; k < count; ++k) {
        if (narrow)
            reinterpret_cast<uint16_t*>(_byteStaging.data())[k] = static_cast<uint16_t>(indices[first + k]);
        else
            reinterpret_cast<uint32_t*>(_byteStaging.data())[k] = indices[first + k];
    }
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLintptr>(first * indexSize),
                    static_cast<GLsizeiptr>(_byteStaging.size()), _byteStaging.data());
}

void GpuResources::UpdateIndices(const Mesh& mesh, GpuMesh& e) {
    const size_t all = mesh.Triangles(0).size();
    glBindVertexArray(e.VertexArray);
    // Without a list of changes the whole list goes up. A range running past the list is skipped:
    // with 30 indices, First 24 and Count 6 is sent, Count 9 is not. The buffer keeps its size
    // here, since glBufferSubData cannot grow it.
    if (mesh.TakeIndexChanges(_indexRanges)) {
        for (const Mesh::IndexRange& r : _indexRanges)
            if (r.First + r.Count <= all) UploadIndexRange(mesh, r.First, r.Count);
    } else {
        UploadIndexRange(mesh, 0, all);
    }
    glBindVertexArray(0);
    e.IndexCount = static_cast<int>(mesh.DrawnIndexCount());
    e.IndexVersion = mesh.IndexVersion();
}

void GpuResources::UploadMesh(const Mesh& mesh, GpuMesh& e) {
    _indexRanges.reserve(64);  // once, at the first upload: index updates in play allocate nothing
    const auto& positions = mesh.Vertices();
    const auto& normals = mesh.Normals();
    const auto& uvs = mesh.UVs();
    const auto& colors = mesh.Colors();
    _vertexStaging.resize(positions.size());
    for (size_t i = 0; i < positions.size(); ++i) {
        GpuVertex& v = _vertexStaging[i];
        const Vec3 p = positions[i];
        // Normals, uvs and colours may be shorter than the positions; the missing ones get
        // defaults, so each staged vertex is fully written.
        const Vec3 n = i < normals.size() ? normals[i] : Vec3::Up();
        const Vec2 uv = i < uvs.size() ? uvs[i] : Vec2{};
        const Rgba c = i < colors.size() ? colors[i] : Rgba::White();
        v = {{p.x, p.y, p.z}, {n.x, n.y, n.z}, {uv.x, uv.y}, {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)}};
    }

    // Every sub-mesh shares the renderer's one material: one index list, one draw call.
    size_t indexCount = 0;
    for (int s = 0; s < mesh.SubMeshCount(); ++s) indexCount += mesh.Triangles(s).size();
    const bool narrow = mesh.IndexWidth == IndexFormat::UInt16;
    const size_t indexSize = narrow ? sizeof(uint16_t) : sizeof(uint32_t);
    _byteStaging.resize(indexCount * indexSize);
    size_t at = 0;
    for (int s = 0; s < mesh.SubMeshCount(); ++s)
        for (uint32_t index : mesh.Triangles(s)) {
            if (narrow)
                reinterpret_cast<uint16_t*>(_byteStaging.data())[at++] = static_cast<uint16_t>(index);
            else
                reinterpret_cast<uint32_t*>(_byteStaging.data())[at++] = index;
        }

    // Meshes that change after their first upload (particles) are redrawn in place.
    const GLenum usage = e.Version == 0 ? GL_STATIC_DRAW : GL_DYNAMIC_DRAW;
    const size_t vertexBytes = _vertexStaging.size() * sizeof(GpuVertex);
    glBindVertexArray(e.VertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, e.VertexBuffer);
    // VertexBytes is the allocated size, not the size in use. At 36 bytes a vertex, 400 vertices
    // allocate 14400 bytes; a drop to 300 rewrites the first 10800 in place, and a rise to 500
    // allocates 18000. IndexBytes works the same way.
    if (vertexBytes > e.VertexBytes || e.Version == 0) {
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertexBytes), _vertexStaging.data(), usage);
        e.VertexBytes = vertexBytes;
    } else if (vertexBytes > 0) {
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vertexBytes), _vertexStaging.data());
    }
    if (_byteStaging.size() > e.IndexBytes || e.Version == 0) {
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(_byteStaging.size()), _byteStaging.data(), usage);
        e.IndexBytes = _byteStaging.size();
    } else if (!_byteStaging.empty()) {
        glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(_byteStaging.size()), _byteStaging.data());
    }
    glBindVertexArray(0);
    e.IndexCount = static_cast<int>(mesh.DrawnIndexCount());
    e.IndexType = narrow ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
    e.Version = mesh.Version();
    e.IndexVersion = mesh.IndexVersion();
    mesh.TakeIndexChanges(_indexRanges);  // all of it went up
    ++_meshUploads;
}

GpuTexture& GpuResources::Entry(const Texture& texture) {
    std::weak_ptr<const void> owner = texture.WeakSelf();
    auto [it, inserted] = _textures.try_emplace(&texture);
    GpuTexture& e = it->second;
    if (!inserted && !SameOwner(e.Owner, owner)) Release(e);
    if (!e.Texture) {
        e.Owner = owner;
        e.Shared = !owner.expired();
        glGenTextures(1, &e.Texture);
    }
    return e;
}

void GpuResources::Upload(const Texture& texture, GpuTexture& e) {
    const int w = texture.Width(), h = texture.Height();
    const void* data = nullptr;
    bool mips = false;
    int rowMin = 0, rows = h;
    if (const auto* t2d = dynamic_cast<const ImageTexture*>(&texture)) {
        if (const TextureFeed* feed = t2d->Feed()) {
            glBindTexture(GL_TEXTURE_2D, e.Texture);
            feed->UploadBound();
            e.Width = w;
            e.Height = h;
            if (e.Mips) e.Filter = -1;
            e.Mips = false;
            e.Version = texture.Version();
            ++_textureUploads;
            return;
        }
        data = t2d->Bytes().data();
        mips = t2d->MipChain();
        // One version behind: only the rows the newest version changed go up.
        if (e.Version != 0 && e.Version + 1 == texture.Version()) {
            rowMin = t2d->ChangedRowMin();
            rows = t2d->ChangedRowMax() - rowMin + 1;
        }
    } else if (const auto* rt = dynamic_cast<const RenderTexture*>(&texture)) {
        const std::vector<Rgba>& pixels = rt->Pixels();
        _byteStaging.resize(pixels.size() * 4);
        for (size_t p = 0; p < pixels.size(); ++p) {
            _byteStaging[p * 4] = ToByte(pixels[p].r);
            _byteStaging[p * 4 + 1] = ToByte(pixels[p].g);
            _byteStaging[p * 4 + 2] = ToByte(pixels[p].b);
            _byteStaging[p * 4 + 3] = ToByte(pixels[p].a);
        }
        data = _byteStaging.data();
    }
    glBindTexture(GL_TEXTURE_2D, e.Texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (e.Width != w || e.Height != h) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, data);
        e.Width = w;
        e.Height = h;
    } else {
        const auto* bytes = static_cast<const uint8_t*>(data) + static_cast<size_t>(rowMin) * w * 4;
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, rowMin, w, rows, GL_RGBA, GL_UNSIGNED_BYTE, bytes);
    }
    if (mips) glGenerateMipmap(GL_TEXTURE_2D);
    if (mips != e.Mips) e.Filter = -1;
    e.Mips = mips;
    e.Version = texture.Version();
    ++_textureUploads;
}

// Filter and wrap live in the texture object, so they are sent only when they differ from the last
// values applied. Upload must run first: it settles Mips and resets Filter when that changes.
void GpuResources::ApplySampling(const Texture& texture, GpuTexture& e) {
    const int filter = static_cast<int>(texture.Filter);
    const int wrap = static_cast<int>(texture.Wrap);
    if (filter == e.Filter && wrap == e.Wrap) return;
    glBindTexture(GL_TEXTURE_2D, e.Texture);
    const bool point = texture.Filter == FilterMode::Point;
    // A mipmap filter on a texture without a mip chain would leave it incomplete, so the mip
    // variants are chosen only when Mips is set.
    const GLint minFilter =
        e.Mips ? (point ? GL_NEAREST_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_LINEAR) : (point ? GL_NEAREST : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, point ? GL_NEAREST : GL_LINEAR);
    const GLint address = texture.Wrap == WrapMode::Clamp ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, address);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, address);
    e.Filter = filter;
    e.Wrap = wrap;
}

unsigned GpuResources::TextureFor(const Texture& texture) {
    GpuTexture& e = Entry(texture);
    if (e.Version != texture.Version()) Upload(texture, e);
    ApplySampling(texture, e);
    return e.Texture;
}

// The upload comes first because it gives the colour texture its storage and sets the size used
// for the depth buffer. The creating call leaves the framebuffer bound, while later calls return
// it without binding, so callers cannot rely on the binding.
unsigned GpuResources::FramebufferFor(const RenderTexture& texture) {
    GpuTexture& e = Entry(texture);
    if (e.Version != texture.Version()) Upload(texture, e);
    ApplySampling(texture, e);
    if (e.Framebuffer) return e.Framebuffer;
    glGenFramebuffers(1, &e.Framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, e.Framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, e.Texture, 0);
    if (texture.HasDepth()) {
        glGenRenderbuffers(1, &e.DepthBuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, e.DepthBuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, e.Width, e.Height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, e.DepthBuffer);
        // A camera that never clears must still find a far depth where nothing was drawn yet.
        glDepthMask(GL_TRUE);
        glClear(GL_DEPTH_BUFFER_BIT);
    }
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        Log().error("render texture '{}' ({} x {}) cannot be drawn into", texture.Name, e.Width, e.Height);
    return e.Framebuffer;
}

// Marks the entry as current so that the next TextureFor samples the drawn image instead of
// uploading CPU pixels over it.
void GpuResources::DrawnInto(const RenderTexture& texture) {
    Entry(texture).Version = texture.Version();
    texture.MarkDrawnOnGpu();
}

// Uses find rather than Entry, so asking for a texture without a framebuffer creates nothing and
// leaves pixels untouched.
void GpuResources::ReadBack(const RenderTexture& texture, std::vector<Rgba>& pixels) {
    auto it = _textures.find(&texture);
    if (it == _textures.end() || !it->second.Framebuffer) return;
    const GpuTexture& e = it->second;
    GLint previous = 0;
    // Just the read binding is switched and put back, so the framebuffer being drawn into stays
    // bound.
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, e.Framebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    _byteStaging.resize(static_cast<size_t>(e.Width) * e.Height * 4);
    glReadPixels(0, 0, e.Width, e.Height, GL_RGBA, GL_UNSIGNED_BYTE, _byteStaging.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
    pixels.resize(static_cast<size_t>(e.Width) * e.Height);
    for (size_t p = 0; p < pixels.size(); ++p)
        pixels[p] = {_byteStaging[p * 4] / 255.0f, _byteStaging[p * 4 + 1] / 255.0f, _byteStaging[p * 4 + 2] / 255.0f,
                     _byteStaging[p * 4 + 3] / 255.0f};
}

}  // namespace mf
