/*
 * Keeps texture pixels on the CPU and decides when that work is really done. Image textures store
 * bytes at once, and their version moves only when the changes are applied. Render textures put
 * work off: a copy or a GPU draw just sets a flag, and the first read of the pixels settles it. At
 * most one of those two flags is set at a time, because setting either clears the other. A pool
 * lends out render textures by exact size.
 */
#include "engine/render/Texture.h"

#include <algorithm>
#include <cmath>

namespace mf {

namespace {
uint8_t ToByte(float v) { return static_cast<uint8_t>(Clamp01(v) * 255.0f + 0.5f); }
float FromByte(uint8_t b) { return static_cast<float>(b) / 255.0f; }
}  // namespace

// Only records the size, so the subclass allocates its own pixels afterwards from Width() and
// Height(). The minimum of 1 keeps WrapIndex from dividing by zero.
void Texture::Resize(int width, int height) {
    _width = std::max(1, width);
    _height = std::max(1, height);
    Touch();
}

int Texture::WrapIndex(int v, int size) const {
    if (Wrap == WrapMode::Clamp) return ClampInt(v, 0, size - 1);
    // C++ remainders take the sign of the dividend: with size 4, -1 gives -1 and is lifted to 3,
    // while 5 gives 1.
    int m = v % size;
    return m < 0 ? m + size : m;
}

Rgba Texture::Sample(Vec2 uv) const {
    // Floor rather than a plain cast, so -0.1 lands on pixel -1 and not on 0. A uv of exactly 1
    // gives index `_width`, which GetPixel wraps to 0 or clamps to the last pixel.
    int x = static_cast<int>(std::floor(uv.x * static_cast<float>(_width)));
    int y = static_cast<int>(std::floor(uv.y * static_cast<float>(_height)));
    return GetPixel(x, y);
}

ImageTexture::ImageTexture(int width, int height, TextureFormat format, bool mipChain)
    : _format(format), _mipChain(mipChain) {
    Resize(width, height);
    _bytes.assign(static_cast<size_t>(Width()) * Height() * 4, 255);
}

Rgba ImageTexture::GetPixel(int x, int y) const {
    size_t i = (static_cast<size_t>(WrapIndex(y, Height())) * Width() + WrapIndex(x, Width())) * 4;
    return {FromByte(_bytes[i]), FromByte(_bytes[i + 1]), FromByte(_bytes[i + 2]), FromByte(_bytes[i + 3])};
}

void ImageTexture::SetPixel(int x, int y, Rgba c) {
    // Writes outside the texture are dropped, while GetPixel wraps or clamps the same coordinates.
    if (x < 0 || y < 0 || x >= Width() || y >= Height()) return;
    size_t i = (static_cast<size_t>(y) * Width() + x) * 4;
    _bytes[i] = ToByte(c.r);
    _bytes[i + 1] = ToByte(c.g);
    _bytes[i + 2] = ToByte(c.b);
    _bytes[i + 3] = ToByte(c.a);
}

uint64_t Texture::NextSerial() {
    // The first serial handed out is 1, so the 0 a render texture starts with as its snapshot
    // serial matches no texture.
    static uint64_t next = 0;
    return ++next;
}

void ImageTexture::SetPixelRect(const Rgba* pixels, int x0, int x1, int y0, int y1) {
    const size_t w = static_cast<size_t>(Width());
    x0 = ClampInt(x0, 0, Width() - 1);
    x1 = ClampInt(x1, 0, Width() - 1);
    y0 = ClampInt(y0, 0, Height() - 1);
    y1 = ClampInt(y1, 0, Height() - 1);
    for (int y = y0; y <= y1; ++y)
        for (size_t p = y * w + x0; p <= y * w + x1; ++p) {
            // The source is indexed like the whole texture, not like a packed rectangle. The
            // version stays put until ApplyRows.
            _bytes[p * 4] = ToByte(pixels[p].r);
            _bytes[p * 4 + 1] = ToByte(pixels[p].g);
            _bytes[p * 4 + 2] = ToByte(pixels[p].b);
            _bytes[p * 4 + 3] = ToByte(pixels[p].a);
        }
}

void ImageTexture::ApplyRows(int rowMin, int rowMax) {
    _changedRowMin = ClampInt(rowMin, 0, Height() - 1);
    // The upper bound is held at or above the lower one, so rows 5 and 2 become 5 to 5 and the
    // range is never empty.
    _changedRowMax = ClampInt(rowMax, _changedRowMin, Height() - 1);
    Touch();
}

void ImageTexture::SetPixels(const Rgba* pixels, size_t count) {
    count = std::min(count, _bytes.size() / 4);
    for (size_t p = 0; p < count; ++p) {
        _bytes[p * 4] = ToByte(pixels[p].r);
        _bytes[p * 4 + 1] = ToByte(pixels[p].g);
        _bytes[p * 4 + 2] = ToByte(pixels[p].b);
        _bytes[p * 4 + 3] = ToByte(pixels[p].a);
    }
}

RenderTexture::RenderTexture(int width, int height, bool depthBuffer) : _depth(depthBuffer) {
    Resize(width, height);
    _pixels.assign(static_cast<size_t>(Width()) * Height(), Rgba::Clear());
    Wrap = WrapMode::Clamp;
}

RenderTexture::~RenderTexture() = default;

Rgba RenderTexture::GetPixel(int x, int y) const {
    Settle();
    return _pixels[static_cast<size_t>(WrapIndex(y, Height())) * Width() + WrapIndex(x, Width())];
}

const std::vector<Rgba>& RenderTexture::Pixels() const {
    Settle();
    return _pixels;
}

std::vector<Rgba>& RenderTexture::MutablePixels() {
    // Settled first, because the caller may change just some pixels. The version moves at this
    // call and not at the later writes, so fetch the reference again for each round of changes.
    Settle();
    Touch();
    return _pixels;
}

void RenderTexture::Fill(Rgba c) {
    // Every pixel is overwritten, so waiting work is dropped instead of being carried out.
    CancelPending();
    _drawnOnGpu = false;
    std::fill(_pixels.begin(), _pixels.end(), c);
    Touch();
}

void RenderTexture::CopyLater(const Texture& source, Vec2 scale, Vec2 offset) {
    _drawnOnGpu = false;
    if (const auto* t = dynamic_cast<const ImageTexture*>(&source)) {
        const std::vector<uint8_t>& bytes = t->Bytes();
        // With the snapshot at version 7 and the texture at 8 with rows 3 to 5 changed, those
        // three rows are copied. At version 9 the rows of version 8 are unknown, so everything is.
        if (_snapshotSerial == t->Serial() && _snapshotVersion + 1 == t->Version() &&
            _snapshotBytes.size() == bytes.size()) {
            const size_t rowBytes = static_cast<size_t>(t->Width()) * 4;
            std::copy(bytes.begin() + t->ChangedRowMin() * rowBytes,
                      bytes.begin() + (t->ChangedRowMax() + 1) * rowBytes,
                      _snapshotBytes.begin() + t->ChangedRowMin() * rowBytes);
        } else {
            _snapshotBytes.assign(bytes.begin(), bytes.end());
        }
        _snapshotSerial = t->Serial();
        _snapshotVersion = t->Version();
        _pending.FromBytes = true;
    } else {
        // a render texture, possibly this one: take what it shows now
        const std::vector<Rgba>& pixels = static_cast<const RenderTexture&>(source).Pixels();
        // Colours have their own buffer, which leaves the byte snapshot and its recorded version
        // usable for a later copy by rows.
        _snapshotPixels.assign(pixels.begin(), pixels.end());
        _pending.FromBytes = false;
    }
    _pending.Active = true;
    _pending.Width = source.Width();
    _pending.Height = source.Height();
    _pending.Wrap = source.Wrap;
    _pending.Scale = scale;
    _pending.Offset = offset;
    Touch();
}

void RenderTexture::MarkDrawnOnGpu() const {
    CancelPending();
    _drawnOnGpu = true;
}

// Const because reading triggers it; the state it changes is mutable. Both flags are cleared here,
// so further reads cost nothing until new work arrives.
void RenderTexture::Settle() const {
    if (_drawnOnGpu) {
        _drawnOnGpu = false;
        if (_readBack) _readBack->ReadBack(*this, _pixels);
    }
    if (!_pending.Active) return;
    _pending.Active = false;
    const PendingCopy& c = _pending;
    // Uses the wrap mode and size the source had at the copy, not those of this texture.
    auto wrap = [&c](int v, int size) {
        if (c.Wrap == WrapMode::Clamp) return ClampInt(v, 0, size - 1);
        int m = v % size;
        return m < 0 ? m + size : m;
    };
    const int w = Width(), h = Height();
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    for (int y = 0; y < h; ++y) {
        // Samples at pixel centres: copying 2 rows to 4 at scale 1, row 1 gives 0.375 and source
        // row 0, row 2 gives 0.625 and source row 1.
        float v = ((static_cast<float>(y) + 0.5f) / fh) * c.Scale.y + c.Offset.y;
        int sy = wrap(static_cast<int>(std::floor(v * static_cast<float>(c.Height))), c.Height);
        for (int x = 0; x < w; ++x) {
            float u = ((static_cast<float>(x) + 0.5f) / fw) * c.Scale.x + c.Offset.x;
            int sx = wrap(static_cast<int>(std::floor(u * static_cast<float>(c.Width))), c.Width);
            size_t s = static_cast<size_t>(sy) * c.Width + sx;
            _pixels[static_cast<size_t>(y) * w + x] =
                c.FromBytes ? Rgba{FromByte(_snapshotBytes[s * 4]), FromByte(_snapshotBytes[s * 4 + 1]),
                                   FromByte(_snapshotBytes[s * 4 + 2]), FromByte(_snapshotBytes[s * 4 + 3])}
                            : _snapshotPixels[s];
        }
    }
}

namespace {
struct TemporaryPool {
    std::vector<std::shared_ptr<RenderTexture>> Free;
};
TemporaryPool& Pool() {
    static TemporaryPool pool;
    return pool;
}
}  // namespace

// A pooled texture still holds what its last user left in it, so the borrower must overwrite it.
std::shared_ptr<RenderTexture> RenderTexture::Borrow(int width, int height) {
    auto& free = Pool().Free;
    for (size_t i = 0; i < free.size(); ++i)
        if (free[i]->Width() == width && free[i]->Height() == height) {
            auto t = std::move(free[i]);
            free.erase(free.begin() + static_cast<long>(i));
            return t;
        }
    return std::make_shared<RenderTexture>(width, height, false);
}

void RenderTexture::GiveBack(const std::shared_ptr<RenderTexture>& texture) {
    // Give a texture back once and stop using it: a second entry in the pool would lend it to two
    // borrowers.
    if (texture) Pool().Free.push_back(texture);
}

MF_REFLECT(Texture) {}
MF_REFLECT(ImageTexture) { t.Base<Texture>(); }
MF_REFLECT(RenderTexture) { t.Base<Texture>(); }

}  // namespace mf
