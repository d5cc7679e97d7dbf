// Procedural art for the HUD: one atlas of sprites (joystick, bars, panels, icons, banner, beams,
// flare) and the soft particle sprite. Each sprite family is drawn by its own small function, so
// new sprites are added as new functions next to the others. Pictures have row 0 at the bottom, the
// way textures count rows; they are flipped only when written as PNG.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace uiart {

struct Rgba {
    float r = 0, g = 0, b = 0, a = 0;
};

class Picture {
public:
    Picture(int width, int height);
    int Width() const { return _width; }
    int Height() const { return _height; }
    Rgba At(int x, int y) const { return _pixels[static_cast<std::size_t>(y) * _width + x]; }
    void Set(int x, int y, Rgba c) { _pixels[static_cast<std::size_t>(y) * _width + x] = c; }
    // Paints `C` over the pixel with coverage `cover` (0..1), the usual "over" blend.
    void Blend(int x, int y, Rgba c, float cover);
    // Copies another picture in at (x, y).
    void Paste(const Picture& p, int x, int y);

private:
    int _width, _height;
    std::vector<Rgba> _pixels;
};

struct Sprite {
    std::string Name;
    Picture Image;
};

// Sprite families.
std::vector<Sprite> JoystickSprites();
std::vector<Sprite> BarSprites();
std::vector<Sprite> IconSprites();
std::vector<Sprite> BannerSprites();

// Every sprite of the HUD atlas, in packing order.
std::vector<Sprite> HudSprites();

struct Placed {
    std::string Name;
    int X, Y, Width, Height;  // pixels in the atlas, y from the bottom
};

// Packs sprites (tallest first) into rows of a square atlas of `side` pixels, 2 pixels apart; false when they do
// not fit.
bool Pack(const std::vector<Sprite>& sprites, int side, Picture& atlas, std::vector<Placed>& placed);

// The soft round particle sprite (white, alpha falling off towards the rim).
Picture ParticleSprite();

bool WritePng(const Picture& picture, const std::filesystem::path& path);
// The sprite table: name -> uv rectangle (x, y, width, height in texture coordinates).
bool WriteTable(const std::vector<Placed>& placed, int side, const std::filesystem::path& path);

}  // namespace uiart
