// Textures with their pixels kept on the CPU side. Pixels are addressed row-major from the bottom-left
// pixel, so a per-blade array of a 128 x 128 field copies into a texture unchanged. The GPU backend
// uploads a texture when its Version() has moved since the last upload; a ImageTexture also says which rows
// its newest version changed, so a copy that is exactly one version behind takes just those rows.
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

// Pixels the GPU backend takes from the platform instead of a texture's bytes: the browser's video
// element, whose picture WebGL takes without it ever reaching the CPU side, far cheaper than reading
// its pixels back into the bytes (1280 x 720: 0.2 ms against 22 ms or more a frame).
class TextureFeed {
public:
    virtual ~TextureFeed() = default;
    // Uploads the picture of the moment into the texture bound to GL_TEXTURE_2D, bottom row first, at
    // the texture's size.
    virtual void UploadBound() const = 0;
};

// How the GPU backend hands back what it drew into a render texture, when the CPU side asks for it.
class RenderTextureReadBack {
public:
    virtual ~RenderTextureReadBack() = default;
    // Fills `Pixels` (width x height, bottom row first) with the texture's GPU contents.
    virtual void ReadBack(const RenderTexture& texture, std::vector<Rgba>& pixels) = 0;
};

class Texture : public Asset {
    MF_TYPE(Texture)
public:
    int Width() const { return _width; }
    int Height() const { return _height; }
    FilterMode Filter = FilterMode::Bilinear;
    WrapMode Wrap = WrapMode::Repeat;

    // The colour at pixel (x, y), clamped or wrapped to the texture as its wrap mode says.
    virtual Rgba GetPixel(int x, int y) const = 0;
    // Nearest-pixel sample at texture coordinate uv (0..1 across the texture).
    Rgba Sample(Vec2 uv) const;
    uint32_t Version() const { return _version; }
    // Unique for the life of the process: tells two textures apart even at the same address.
    uint64_t Serial() const { return _serial; }

protected:
    void Resize(int width, int height);
    void Touch() { ++_version; }
    int WrapIndex(int v, int size) const;

private:
    int _width = 0;
    int _height = 0;
    uint32_t _version = 1;
    uint64_t _serial = NextSerial();
    static uint64_t NextSerial();
};

class ImageTexture : public Texture {
    MF_TYPE(ImageTexture)
public:
    ImageTexture() : ImageTexture(1, 1) {}
    ImageTexture(int width, int height, TextureFormat format = TextureFormat::RGBA32, bool mipChain = false);

    TextureFormat Format() const { return _format; }
    bool MipChain() const { return _mipChain; }

    Rgba GetPixel(int x, int y) const override;
    void SetPixel(int x, int y, Rgba c);
    // Writes `count` pixels from the bottom-left (count must not exceed width x height). No allocation.
    void SetPixels(const Rgba* pixels, size_t count);
    void SetPixels(const std::vector<Rgba>& pixels) { SetPixels(pixels.data(), pixels.size()); }
    // Writes the pixels x0..x1 of rows y0..y1 (bounds included) from `Pixels`, a whole width x height
    // array. No allocation.
    void SetPixelRect(const Rgba* pixels, int x0, int x1, int y0, int y1);
    // Hands the changed pixels to the renderer.
    void Apply() { ApplyRows(0, Height() - 1); }
    // The same when only rows rowMin..rowMax changed since the previous Apply.
    void ApplyRows(int rowMin, int rowMax);
    // The rows the newest version changed (every row after a plain Apply).
    int ChangedRowMin() const { return _changedRowMin; }
    int ChangedRowMax() const { return _changedRowMax; }
    // Raw 8-bit RGBA bytes, bottom row first.
    const std::vector<uint8_t>& Bytes() const { return _bytes; }
    std::vector<uint8_t>& MutableBytes() { return _bytes; }
    // With a feed, each upload (after Apply) takes the feed's picture and the bytes stay as they are.
    void SetFeed(std::shared_ptr<const TextureFeed> feed) { _feed = std::move(feed); }
    const TextureFeed* Feed() const { return _feed.get(); }

private:
    TextureFormat _format;
    std::shared_ptr<const TextureFeed> _feed;
    bool _mipChain;
    std::vector<uint8_t> _bytes;
    int _changedRowMin = 0;
    int _changedRowMax = 0;
};

class RenderTexture : public Texture {
    MF_TYPE(RenderTexture)
public:
    RenderTexture() : RenderTexture(1, 1) {}
    RenderTexture(int width, int height, bool depthBuffer = false);

    std::string Name;
    bool HasDepth() const { return _depth; }

    ~RenderTexture() override;

    Rgba GetPixel(int x, int y) const override;
    // The contents as kept on the CPU side (exact in headless runs; the GPU backend reads back on demand).
    const std::vector<Rgba>& Pixels() const;
    std::vector<Rgba>& MutablePixels();
    void Fill(Rgba c);

    // Without a GPU a copy into a render texture keeps a snapshot of the source and samples it only
    // when its pixels are read, so per-frame copies nobody reads cost one memory copy.
    void CopyLater(const Texture& source, Vec2 scale, Vec2 offset);

    // A render texture from the shared pool; hand it back with GiveBack.
    static std::shared_ptr<RenderTexture> Borrow(int width, int height);
    static void GiveBack(const std::shared_ptr<RenderTexture>& texture);

    // The GPU backend calls this after drawing into the texture: its CPU pixels are stale, and are
    // read back (through the installed read-back) only when someone asks for them. Version() does not
    // move, as nothing the backend has to upload changed.
    void MarkDrawnOnGpu() const;
    bool DrawnOnGpu() const { return _drawnOnGpu; }
    static void SetReadBack(RenderTextureReadBack* readBack) { _readBack = readBack; }

private:
    // A copy waiting to be sampled: the source's pixels as they were, with its size and wrap mode.
    struct PendingCopy {
        bool Active = false;
        bool FromBytes = false;  // the snapshot holds 8-bit texels (a ImageTexture) or colours
        int Width = 0;
        int Height = 0;
        WrapMode Wrap = WrapMode::Clamp;
        Vec2 Scale;
        Vec2 Offset;
    };
    void Settle() const;
    void CancelPending() const { _pending.Active = false; }

    bool _depth;
    mutable std::vector<Rgba> _pixels;
    mutable PendingCopy _pending;
    mutable std::vector<uint8_t> _snapshotBytes;
    // Which ImageTexture version the byte snapshot holds, so the next copy of that texture takes only
    // the rows it changed since.
    uint64_t _snapshotSerial = 0;
    uint32_t _snapshotVersion = 0;
    mutable std::vector<Rgba> _snapshotPixels;
    mutable bool _drawnOnGpu = false;
    static inline RenderTextureReadBack* _readBack = nullptr;
};

}  // namespace mf
