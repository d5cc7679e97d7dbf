// Procedural textures for the grass fields: the shape that decides where blades grow and the
// illustrations they are coloured from. Pictures are drawn with row 0 at the bottom, the same way a
// field counts its rows (row 0 is the near edge), and only flipped when written out as PNG.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

namespace fieldtex {

struct Rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
    friend bool operator==(const Rgba&, const Rgba&) = default;
};

// A field texture's side. The field samples every (side / 128)-th pixel, so anything smaller than
// two pixels here can vanish between blades.
inline constexpr int SIDE = 256;

class Picture {
public:
    Picture(int width, int height, Rgba fill);

    int Width() const { return _width; }
    int Height() const { return _height; }
    // y counts from the bottom row.
    Rgba At(int x, int y) const { return _pixels[static_cast<std::size_t>(y) * _width + x]; }
    void Set(int x, int y, Rgba c) { _pixels[static_cast<std::size_t>(y) * _width + x] = c; }

    // Paints every pixel whose centre satisfies inside(x, y). No blending on purpose: each blade takes
    // one texel, and a half-mixed edge colour would just read as a dirty blade.
    template <class Inside>
    void Paint(Rgba c, Inside inside) {
        for (int y = 0; y < _height; ++y)
            for (int x = 0; x < _width; ++x)
                if (inside(x + 0.5, y + 0.5)) Set(x, y, c);
    }

    // RGBA bytes with the top row first, as image files store them.
    std::vector<std::uint8_t> TopRowFirstBytes() const;

    friend bool operator==(const Picture&, const Picture&) = default;

private:
    int _width;
    int _height;
    std::vector<Rgba> _pixels;
};

// Alpha of the shape texture: interior blades, the soft edge ring, and no grass.
inline constexpr std::uint8_t INTERIOR_ALPHA = 255;
inline constexpr std::uint8_t EDGE_ALPHA = 128;

Picture MakeShape();
Picture MakeFlower();
Picture MakeFish();
Picture MakeRainbow();

struct FieldTexture {
    std::string_view File;
    Picture (*Make)();
};

// Every texture the tool writes, by file name inside assets/textures/.
std::span<const FieldTexture> FieldTextures();

// Writes the picture upright (top row first); false if the file could not be written.
bool WritePng(const Picture& picture, const std::filesystem::path& path);

}  // namespace fieldtex
