// Draws the menu sprites (the HUD's gear button, menu panels and buttons) as white shapes on a
// transparent ground, tinted in the scene: `make_menu_art <folder>` writes them as PNGs (the
// build's `menu_art` target writes them into assets/textures/ui/). Edges are antialiased by
// measuring each pixel's distance to the shape.
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "output_folder.h"

namespace {

constexpr double PI = 3.14159265358979323846;

// Writes a white sprite whose coverage at a pixel centre (x, y in pixels, y down) comes from
// `distance`: negative inside the shape, positive outside, in pixels.
bool WriteShape(const std::filesystem::path& file, int width, int height,
                const std::function<double(double, double)>& distance) {
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double d = distance(x + 0.5, y + 0.5);
            const double coverage = std::clamp(0.5 - d, 0.0, 1.0);
            uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
            p[0] = p[1] = p[2] = 255;
            p[3] = static_cast<uint8_t>(std::lround(coverage * 255));
        }
    if (!stbi_write_png(file.c_str(), width, height, 4, rgba.data(), width * 4)) {
        std::fprintf(stderr, "make_menu_art: cannot write %s\n", file.c_str());
        return false;
    }
    return true;
}

// Signed distance to a rectangle of half size (hx, hy) centred at (cx, cy) with corner radius r.
double RoundedRect(double x, double y, double cx, double cy, double hx, double hy, double r) {
    const double qx = std::fabs(x - cx) - (hx - r), qy = std::fabs(y - cy) - (hy - r);
    const double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
    return outside + std::min(std::max(qx, qy), 0.0) - r;
}

// A gear: a toothed ring with a hole in the middle, teeth with slanted flanks.
double Gear(double x, double y, double size) {
    const double c = size / 2, dx = x - c, dy = y - c;
    const double radius = std::hypot(dx, dy), angle = std::atan2(dy, dx);
    const int teeth = 8;
    const double inner = size * 0.34, outer = size * 0.46, hole = size * 0.15;
    // 0 at a tooth's middle, 1 halfway between teeth
    const double phase = std::fabs(std::remainder(angle * teeth / (2 * PI), 1.0)) * 2;
    const double toothTop = std::clamp((0.75 - phase) / 0.3, 0.0, 1.0);
    const double rim = inner + (outer - inner) * toothTop;
    const double body = radius - rim;
    const double bore = hole - radius;
    return std::max(body, bore);
}

}  // namespace

int main(int argc, char** argv) {
    std::filesystem::path folder;
    if (const int failed = tools::OutputFolder(argc, argv, "make_menu_art", folder)) return failed;
    bool ok = true;
    ok = WriteShape(folder / "gear.png", 96, 96, [](double x, double y) { return Gear(x, y, 96); }) && ok;
    // Panels and buttons are drawn at about the size they show, so stretching keeps the corners round.
    ok = WriteShape(folder / "panel.png", 640, 560,
                    [](double x, double y) { return RoundedRect(x, y, 320, 280, 318, 278, 36); }) &&
         ok;
    ok = WriteShape(folder / "button.png", 400, 64,
                    [](double x, double y) { return RoundedRect(x, y, 200, 32, 198, 30, 22); }) &&
         ok;
    ok = WriteShape(folder / "pill.png", 120, 48,
                    [](double x, double y) { return RoundedRect(x, y, 60, 24, 58, 22, 22); }) &&
         ok;
    ok = WriteShape(folder / "round.png", 64, 64, [](double x, double y) { return std::hypot(x - 32, y - 32) - 30; }) &&
         ok;
    return ok ? 0 : 1;
}
