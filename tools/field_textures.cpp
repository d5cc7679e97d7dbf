/*
 * Draws four fixed pictures pixel by pixel and turns them into PNG files. Helpers such as Disc and
 * Ellipse return inside tests, small closures that Picture::Paint calls with each pixel centre,
 * and Both intersects two of them. Paint overwrites, so the order of the calls is the layering:
 * whatever is painted later covers what was there. MakeShape sets its pixels directly, because its
 * result is an alpha value chosen by distance. Coordinates have y pointing up throughout, and the
 * flip for image files happens only in TopRowFirstBytes.
 */
#include "field_textures.h"

#include <stb_image_write.h>

#include <array>
#include <cmath>
#include <cstring>
#include <numbers>

namespace fieldtex {

Picture::Picture(int width, int height, Rgba fill)
    : _width(width), _height(height), _pixels(static_cast<std::size_t>(width) * height, fill) {}

std::vector<std::uint8_t> Picture::TopRowFirstBytes() const {
    std::vector<std::uint8_t> bytes(_pixels.size() * 4);
    for (int row = 0; row < _height; ++row) {
        // With 256 rows, file row 0 takes y = 255 and file row 255 takes y = 0.
        const int y = _height - 1 - row;
        for (int x = 0; x < _width; ++x) {
            const Rgba c = At(x, y);
            std::uint8_t* out = &bytes[(static_cast<std::size_t>(row) * _width + x) * 4];
            out[0] = c.r;
            out[1] = c.g;
            out[2] = c.b;
            out[3] = c.a;
        }
    }
    return bytes;
}

bool WritePng(const Picture& picture, const std::filesystem::path& path) {
    const auto bytes = picture.TopRowFirstBytes();
    // The last argument is the row stride, 256 * 4 = 1024 bytes for a full-size picture, as rows
    // are packed without padding. stb returns 0 on failure.
    return stbi_write_png(path.string().c_str(), picture.Width(), picture.Height(), 4, bytes.data(),
                          picture.Width() * 4) != 0;
}

namespace {

constexpr double PI = std::numbers::pi;
// 128 is the border between pixels 127 and 128, whose centres 127.5 and 128.5 lie equally far from
// it. That keeps centred shapes symmetric.
constexpr double CENTRE = SIDE / 2.0;

// Inside tests, all in picture pixels with y up.

auto Disc(double cx, double cy, double r) {
    return [=](double x, double y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; };
}

auto Annulus(double cx, double cy, double r0, double r1) {
    return [=](double x, double y) {
        const double d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
        // The inner radius is included and the outer one is not, so two rings sharing a radius
        // meet without claiming the same point.
        return d2 >= r0 * r0 && d2 < r1 * r1;
    };
}

// Ellipse with semi-axis a along the direction angleDeg (counter-clockwise from +x) and b across it.
auto Ellipse(double cx, double cy, double a, double b, double angleDeg) {
    // Computed once and captured, so the cosine and sine are not redone for each pixel. The test
    // turns the point into the ellipse's own axes: at 90 degrees u becomes y - cy, so a runs up
    // the picture.
    const double c = std::cos(angleDeg * PI / 180.0), s = std::sin(angleDeg * PI / 180.0);
    return [=](double x, double y) {
        const double u = (x - cx) * c + (y - cy) * s;
        const double v = -(x - cx) * s + (y - cy) * c;
        return (u * u) / (a * a) + (v * v) / (b * b) <= 1.0;
    };
}

auto Box(double x0, double y0, double x1, double y1) {
    return [=](double x, double y) { return x >= x0 && x < x1 && y >= y0 && y < y1; };
}

struct Pt {
    double x, y;
};

template <std::size_t N>
auto Polygon(std::array<Pt, N> pts) {
    return [=](double x, double y) {
        bool inside = false;
        // j trails i by one and starts at the last point, so the closing edge is tested as well.
        for (std::size_t i = 0, j = N - 1; i < N; j = i++) {
            const Pt a = pts[i], b = pts[j];
            // Even-odd rule: each edge crossed to the right of the point flips the answer. The
            // first test also rules out a.y == b.y, so the division is never by zero. For the
            // fish's black tail at y = 126.5 the edges cross near x = 39.8 and 77.5: x = 50 has
            // one to its right and is inside, x = 30 has two and falls in the notch.
            if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) inside = !inside;
        }
        return inside;
    };
}

template <class A, class B>
auto Both(A a, B b) {
    return [=](double x, double y) { return a(x, y) && b(x, y); };
}

// A cloud: a flat bottom under a few puffs.
void PaintCloud(Picture& p, double cx, double cy, double scale, Rgba c) {
    // The pieces share one colour, so their overlaps do not show and their order is free. The box
    // spans the centres of the outer puffs, which round off its ends.
    p.Paint(c, Disc(cx - 22 * scale, cy + 2 * scale, 15 * scale));
    p.Paint(c, Disc(cx, cy + 10 * scale, 21 * scale));
    p.Paint(c, Disc(cx + 22 * scale, cy + 3 * scale, 15 * scale));
    p.Paint(c, Box(cx - 22 * scale, cy - 12 * scale, cx + 22 * scale, cy + 4 * scale));
    p.Paint(c, Disc(cx - 22 * scale, cy - 1 * scale, 11 * scale));
    p.Paint(c, Disc(cx + 22 * scale, cy - 1 * scale, 11 * scale));
}

}  // namespace

Picture MakeShape() {
    // A superellipse rather than a circle: the field stays almost square so a row of blades runs
    // nearly edge to edge, yet the corners are soft. The ring has to be at least two blades (four
    // pixels) wide so no interior blade ever sits next to bare ground at blade resolution.
    constexpr double EXPONENT = 4.0;
    // Along an axis the last centre within 124 is 123.5 away, so the grass covers pixels 4 to 251
    // there.
    constexpr double OUTER = 124.0;
    constexpr double RING = 4.0;
    const Rgba interior{226, 255, 214, INTERIOR_ALPHA};
    const Rgba edge{226, 255, 214, EDGE_ALPHA};
    Picture p(SIDE, SIDE, Rgba{0, 0, 0, 0});
    for (int y = 0; y < SIDE; ++y) {
        for (int x = 0; x < SIDE; ++x) {
            const double dx = std::abs(x + 0.5 - CENTRE), dy = std::abs(y + 0.5 - CENTRE);
            // With dx = dy = d this gives about 1.19 * d, so the outline crosses the diagonal near
            // d = 104, where a circle of the same radius would stop near 88. A picture corner, at
            // 127.5 each way, comes to about 152 and keeps the transparent fill.
            const double r = std::pow(std::pow(dx, EXPONENT) + std::pow(dy, EXPONENT), 1.0 / EXPONENT);
            if (r <= OUTER - RING)
                p.Set(x, y, interior);
            else if (r <= OUTER)
                p.Set(x, y, edge);
        }
    }
    return p;
}

Picture MakeFlower() {
    const Rgba grass{128, 204, 84};
    const Rgba stem{36, 122, 46};
    const Rgba leaf{52, 154, 58};
    const Rgba vein{30, 104, 40};
    const Rgba petal{242, 76, 158};
    const Rgba petalLight{255, 164, 208};
    const Rgba rim{246, 136, 22};
    const Rgba heart{255, 212, 0};
    const Rgba daisy{255, 255, 255};

    Picture p(SIDE, SIDE, grass);

    // Little daisies in the lawn so the background is not a flat sheet.
    constexpr std::array<Pt, 7> daisies{{{52, 40}, {200, 34}, {40, 150}, {222, 132}, {68, 210}, {196, 222}, {226, 70}}};
    for (const Pt d : daisies) {
        p.Paint(daisy, Disc(d.x, d.y, 6));
        p.Paint(heart, Disc(d.x, d.y, 2.5));
    }

    // A gently swaying stem from the near edge up to the head.
    p.Paint(stem,
            [](double x, double y) { return y > 6 && y < 160 && std::abs(x - (128 + 7 * std::sin(y / 26.0))) < 6.5; });
    p.Paint(leaf, Ellipse(94, 72, 38, 15, 155));
    p.Paint(leaf, Ellipse(164, 102, 38, 15, 25));
    p.Paint(vein, Both(Ellipse(94, 72, 33, 2.2, 155), Ellipse(94, 72, 38, 15, 155)));
    p.Paint(vein, Both(Ellipse(164, 102, 33, 2.2, 25), Ellipse(164, 102, 38, 15, 25)));

    constexpr double hx = 128, hy = 160;
    for (int k = 0; k < 8; ++k) {
        // The half step of 22.5 keeps petals off the straight-down direction: the nearest point to
        // 247.5 and 292.5 degrees, either side of the stem at 270.
        const double a = k * 45.0 + 22.5;
        const double c = std::cos(a * PI / 180.0), s = std::sin(a * PI / 180.0);
        // Petals start 42 - 33 = 9 pixels from the centre, under the rim disc of radius 31.
        // Highlights start at 48 - 17 = 31, just at its border, so the disc does not cut them
        // short.
        p.Paint(petal, Ellipse(hx + 42 * c, hy + 42 * s, 33, 18, a));
        p.Paint(petalLight, Ellipse(hx + 48 * c, hy + 48 * s, 17, 6, a));
    }
    p.Paint(rim, Disc(hx, hy, 31));
    p.Paint(heart, Disc(hx, hy, 25));
    for (int k = 0; k < 6; ++k) {
        const double a = k * 60.0 * PI / 180.0;
        p.Paint(rim, Disc(hx + 13 * std::cos(a), hy + 13 * std::sin(a), 3.2));
    }
    return p;
}

Picture MakeFish() {
    const Rgba water{38, 140, 222};
    const Rgba wave{104, 188, 246};
    const Rgba sand{240, 212, 132};
    const Rgba weed{44, 170, 92};
    const Rgba bubble{200, 236, 255};
    const Rgba body{255, 132, 18};
    const Rgba fin{232, 92, 0};
    const Rgba black{24, 24, 32};
    const Rgba white{255, 255, 255};

    Picture p(SIDE, SIDE, water);

    // wy is also added to the phase, so the three lines do not rise and fall in step.
    for (const double wy : {44.0, 214.0, 236.0})
        p.Paint(wave, [wy](double x, double y) { return std::abs(y - (wy + 5 * std::sin(x / 18.0 + wy))) < 2.5; });
    p.Paint(sand, [](double x, double y) { return y < 26 + 5 * std::sin(x / 23.0); });
    // x places the strand and also sets its sway, while y is the height of its tip. Painted after
    // the sand so the roots stay visible.
    for (const Pt w : std::array<Pt, 4>{{{48, 64}, {62, 48}, {198, 80}, {220, 62}}})
        p.Paint(weed, [w](double x, double y) {
            return y < w.y && std::abs(x - (w.x + 6 * std::sin(y / 12.0 + w.x))) < 4.5;
        });

    // The fish swims to the right; fins and tail go down first so the body overlaps their roots.
    constexpr double bx = 138, by = 126, ba = 80, bb = 50;
    const auto inBody = Ellipse(bx, by, ba, bb, 0);
    // Outlines come from painting a part twice, first black and slightly larger, then in its own
    // colour on top.
    p.Paint(black, Polygon(std::array<Pt, 4>{{{78, 126}, {18, 186}, {40, 126}, {18, 66}}}));
    p.Paint(fin, Polygon(std::array<Pt, 4>{{{72, 126}, {24, 176}, {46, 126}, {24, 76}}}));
    p.Paint(black, Ellipse(128, 170, 40, 27, -8));
    p.Paint(fin, Ellipse(128, 169, 35, 22, -8));
    p.Paint(black, Ellipse(122, 70, 26, 17, -20));
    p.Paint(fin, Ellipse(122, 72, 21, 12, -20));
    p.Paint(black, Ellipse(bx, by, ba + 4, bb + 4, 0));
    p.Paint(body, inBody);

    // Clownfish bands: white with black edges, bowed towards the head.
    for (const double sx : {112.0, 168.0}) {
        // The ring's centre lies 110 to the left of sx, so an arc of radius 110 passes through sx
        // at the fish's mid-height. For sx = 112 the black covers x from 100 to 124 and the white
        // 104 to 120, leaving 4 pixels of black on each side.
        const double rcx = sx - 110;
        p.Paint(black, Both(inBody, Annulus(rcx, by, 110 - 12, 110 + 12)));
        p.Paint(white, Both(inBody, Annulus(rcx, by, 110 - 8, 110 + 8)));
    }
    // Painted after the bands because it overlaps the one nearer the head.
    p.Paint(fin, Ellipse(150, 106, 17, 9, -28));

    p.Paint(white, Disc(194, 136, 12));
    p.Paint(black, Disc(197, 136, 6.5));
    p.Paint(white, Disc(199, 139, 2));
    p.Paint(black, Ellipse(213, 114, 7, 2.5, 30));

    p.Paint(bubble, Disc(226, 160, 7));
    p.Paint(bubble, Disc(214, 186, 5.5));
    p.Paint(bubble, Disc(228, 206, 4.5));
    return p;
}

Picture MakeRainbow() {
    const Rgba sky{146, 212, 255};
    const Rgba hills{96, 196, 78};
    const Rgba cloud{255, 255, 255};
    const Rgba sun{255, 216, 30};
    const Rgba ray{255, 176, 20};
    constexpr std::array<Rgba, 7> bands{
        {{232, 40, 44}, {255, 140, 0}, {255, 226, 0}, {58, 182, 62}, {30, 116, 232}, {84, 52, 176}, {168, 72, 206}}};

    Picture p(SIDE, SIDE, sky);

    constexpr double sx = 194, sy = 196;
    p.Paint(ray, [](double x, double y) {
        const double dx = x - sx, dy = y - sy, d = std::hypot(dx, dy);
        if (d < 28 || d > 38) return false;
        // atan2 can be negative and fmod keeps the sign, so without the 360 an angle of -30 would
        // pass the "< 12" test. Shifted, it is 330, which leaves 15 and is correctly no ray. Rays
        // are 24 degrees wide around each multiple of 45.
        const double deg = std::atan2(dy, dx) * 180.0 / PI + 360.0;
        return std::fmod(deg, 45.0) < 12.0 || std::fmod(deg, 45.0) > 33.0;
    });
    p.Paint(sun, Disc(sx, sy, 23));

    // Arcs stand on the near edge's horizon with red outermost, as in the sky.
    constexpr double cx = 128, cy = 52, outer = 112, band = 12;
    for (std::size_t i = 0; i < bands.size(); ++i) {
        // Red, i = 0, spans radii 100 to 112 and the last band, i = 6, spans 28 to 40. The box
        // keeps only the part above the arcs' centre.
        const double r1 = outer - band * i, r0 = r1 - band;
        p.Paint(bands[i], Both(Annulus(cx, cy, r0, r1), Box(0, cy, SIDE, SIDE)));
    }

    p.Paint(hills, [](double x, double y) { return y < 46 + 9 * std::sin(x / 34.0 + 0.6); });
    // The bands' middle radius is (28 + 112) / 2 = 70, so their feet centre on 128 - 70 = 58 and
    // 128 + 70 = 198, where these two clouds cover them.
    PaintCloud(p, 58, 56, 1.0, cloud);
    PaintCloud(p, 198, 56, 1.0, cloud);
    PaintCloud(p, 78, 196, 0.8, cloud);
    return p;
}

std::span<const FieldTexture> FieldTextures() {
    // Static because the returned span only points at the array, which must outlive the call. The
    // tests walk this table, so a new entry is checked by them too.
    static constexpr std::array<FieldTexture, 4> ALL{{{"field_shape.png", &MakeShape},
                                                      {"field_flower.png", &MakeFlower},
                                                      {"field_fish.png", &MakeFish},
                                                      {"field_rainbow.png", &MakeRainbow}}};
    return ALL;
}

}  // namespace fieldtex
