// Draws the browser build's app icons (the home-screen picture of the web app manifest): a field of
// grass in mown and unmown stripes with the saw blade on it, on a square that fills the icon (the
// platform rounds or masks it). `make_web_icons <folder>` writes icon-192.png and icon-512.png (the
// build's `web_icons` target writes them into web/). Edges are antialiased by measuring each pixel's
// distance to the shape, as the menu art does.
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "output_folder.h"

namespace {

constexpr double PI = 3.14159265358979323846;

struct Colour {
    double r, g, b;
};

constexpr Colour TALL_GRASS{0.36, 0.66, 0.22};
constexpr Colour MOWN_GRASS{0.56, 0.82, 0.34};
constexpr Colour BLADE{0.86, 0.88, 0.90};
constexpr Colour HUB{0.85, 0.18, 0.16};

Colour Mix(Colour a, Colour b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Coverage of a shape at a pixel from its signed distance (negative inside), in pixels.
double Cover(double distance) { return std::clamp(0.5 - distance, 0.0, 1.0); }

// A saw blade of radius `r` centred at (cx, cy): a disc with `teeth` hooked teeth round its rim.
double Saw(double x, double y, double cx, double cy, double r, int teeth) {
    const double dx = x - cx, dy = y - cy;
    const double radius = std::hypot(dx, dy), angle = std::atan2(dy, dx);
    // 0 where a tooth starts, rising to 1 at its tip: a sawtooth round the rim
    const double phase = angle * teeth / (2 * PI) - std::floor(angle * teeth / (2 * PI));
    const double rim = r * (0.84 + 0.16 * phase);
    return radius - rim;
}

bool WriteIcon(const std::filesystem::path& file, int size) {
    std::vector<uint8_t> rgba(static_cast<size_t>(size) * size * 4);
    const double s = size;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            // Diagonal stripes a fifth of the icon wide, the lower left ones mown.
            const double along = (px + py) / s;
            const double stripe = std::fmod(along * 5.0, 2.0);
            const double edge = std::min(std::fabs(stripe - 1.0), std::min(stripe, 2.0 - stripe)) * s / 5.0;
            const bool mownSide = stripe < 1.0 && along < 1.1;
            Colour c = mownSide ? Mix(TALL_GRASS, MOWN_GRASS, Cover(-edge + 0.5)) : TALL_GRASS;
            const double blade = Saw(px, py, s * 0.56, s * 0.56, s * 0.30, 14);
            c = Mix(c, BLADE, Cover(blade));
            const double hub = std::hypot(px - s * 0.56, py - s * 0.56) - s * 0.09;
            c = Mix(c, HUB, Cover(hub));
            uint8_t* p = &rgba[(static_cast<size_t>(y) * size + x) * 4];
            p[0] = static_cast<uint8_t>(std::lround(c.r * 255));
            p[1] = static_cast<uint8_t>(std::lround(c.g * 255));
            p[2] = static_cast<uint8_t>(std::lround(c.b * 255));
            p[3] = 255;
        }
    if (!stbi_write_png(file.c_str(), size, size, 4, rgba.data(), size * 4)) {
        std::fprintf(stderr, "make_web_icons: cannot write %s\n", file.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::filesystem::path folder;
    if (int failed = tools::OutputFolder(argc, argv, "make_web_icons", folder)) return failed;
    for (int size : {192, 512})
        if (!WriteIcon(folder / ("icon-" + std::to_string(size) + ".png"), size)) return 1;
    return 0;
}
