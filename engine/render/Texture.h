// Textures with their pixels kept on the CPU side. Pixels are addressed row-major from the bottom-left
// pixel, so a per-blade array of a 128 x 128 field copies into a texture unchanged. The GPU backend
// uploads a texture when its Version() has moved since the last upload.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/Asset.h"

namespace mf {

// ARGB32 and RGBA32 both keep four 8-bit channels; they differ only in the byte order a file or a
// GPU upload uses.
enum class TextureFormat { RGBA32, ARGB32 };
enum class FilterMode { Point, Bilinear };
enum class WrapMode { Repeat, Clamp };

class RenderTexture;

class Texture : public Asset {
    MF_TYPE(Texture)
public:
    int Width() const { return _width; }
    int Height() const { return _height; }
    FilterMode filterMode = FilterMode::Bilinear;
    WrapMode wrapMode = WrapMode::Repeat;

    // The colour at pixel (x, y), clamped or wrapped to the texture as its wrap mode says.
    virtual Rgba GetPixel(int x, int y) const = 0;
    // Nearest-pixel sample at texture coordinate uv (0..1 across the texture).
    Rgba Sample(Vec2 uv) const;
    uint32_t Version() const { return _version; }

    ~Texture() override;

protected:
    void Resize(int width, int height);
    void Touch() { ++_version; }
    int WrapIndex(int v, int size) const;
    // Call before changing pixels: render textures that still owe a copy of this texture take it now.
    void SettleCopiesOfThis() const;

private:
    friend class RenderTexture;

    int _width = 0;
    int _height = 0;
    uint32_t _version = 1;
    mutable std::vector<RenderTexture*> _pendingCopies;  // render textures that will copy this one
};

class Texture2D : public Texture {
    MF_TYPE(Texture2D)
public:
    Texture2D() : Texture2D(1, 1) {}
    Texture2D(int width, int height, TextureFormat format = TextureFormat::RGBA32, bool mipChain = false);

    TextureFormat Format() const { return _format; }
    bool MipChain() const { return _mipChain; }

    Rgba GetPixel(int x, int y) const override;
    void SetPixel(int x, int y, Rgba c);
    // All pixels of mip level 0, row-major from the bottom-left.
    std::vector<Rgba> GetPixels() const;
    // Writes `count` pixels from the bottom-left (count must not exceed width x height). No allocation.
    void SetPixels(const Rgba* pixels, size_t count);
    void SetPixels(const std::vector<Rgba>& pixels) { SetPixels(pixels.data(), pixels.size()); }
    // Hands the changed pixels to the renderer.
    void Apply() { Touch(); }
    // Raw 8-bit RGBA bytes, bottom row first.
    const std::vector<uint8_t>& Bytes() const { return _bytes; }
    std::vector<uint8_t>& MutableBytes() { SettleCopiesOfThis(); return _bytes; }

private:
    TextureFormat _format;
    bool _mipChain;
    std::vector<uint8_t> _bytes;
};

class RenderTexture : public Texture {
    MF_TYPE(RenderTexture)
public:
    RenderTexture() : RenderTexture(1, 1) {}
    RenderTexture(int width, int height, bool depthBuffer = false);

    std::string name;
    bool HasDepth() const { return _depth; }

    ~RenderTexture() override;

    Rgba GetPixel(int x, int y) const override;
    // The contents as kept on the CPU side (exact in headless runs; the GPU backend reads back on demand).
    const std::vector<Rgba>& Pixels() const;
    std::vector<Rgba>& MutablePixels();
    void Fill(Rgba c);

    // Without a GPU a copy into a render texture is only made when its pixels are read (or when the
    // source is about to change), so per-frame copies nobody reads cost nothing.
    void CopyLater(const Texture& source, Vec2 scale, Vec2 offset);

    // A render texture from the shared pool; hand it back with ReleaseTemporary.
    static std::shared_ptr<RenderTexture> GetTemporary(int width, int height);
    static void ReleaseTemporary(const std::shared_ptr<RenderTexture>& texture);

private:
    friend class Texture;

    struct PendingCopy {
        const Texture* source = nullptr;
        std::shared_ptr<const void> keepAlive;
        Vec2 scale;
        Vec2 offset;
    };
    void Settle() const;
    void CancelPending() const;
    void CopyNow(const Texture& source, Vec2 scale, Vec2 offset);

    bool _depth;
    mutable std::vector<Rgba> _pixels;
    mutable PendingCopy _pending;
};

}  // namespace mf
