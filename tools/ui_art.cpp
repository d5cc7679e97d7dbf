/*
 * Draws the HUD sprites as pure maths and lays them out in one atlas. Draw samples a shading
 * function at pixel centres; most shapes give it a signed distance in pixels, which Cover turns
 * into soft-edged opacity and Mix layers from back to front. HudSprites gathers the families, Pack
 * copies them into the atlas and records where each landed, and WritePng and WriteTable save the
 * image and those places. Row 0 is the bottom of a picture throughout: only WritePng turns the
 * rows over, so shading and table positions both count y upwards.
 */
#include "ui_art.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <numbers>

#include <stb_image_write.h>

namespace uiart {

namespace {

constexpr float PI = std::numbers::pi_v<float>;

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
// Coverage of a shape from its signed distance in pixels (negative inside): one pixel of soft edge.
float Cover(float d) { return Clamp01(0.5f - d); }
// Blends all four channels, alpha included, so t = 0 gives a and t = 1 gives b. Unlike Blend this
// is no "over" operation: mixing towards a colour of lower alpha makes the result more
// transparent.
Rgba Mix(Rgba a, Rgba b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

float Circle(float x, float y, float cx, float cy, float r) { return std::hypot(x - cx, y - cy) - r; }

// Shrinks the box by r, measures the distance to that smaller box and takes r off again, which
// rounds the corners. For the panel (1 to 63, r = 22) the centre gives qx = qy = -9, so -9 - 22 =
// -31, the true distance to the side. r must not exceed half the shorter side, or the inner box
// turns negative.
float RoundRect(float x, float y, float x0, float y0, float x1, float y1, float r) {
    const float cx = (x0 + x1) * 0.5f, cy = (y0 + y1) * 0.5f;
    const float hx = (x1 - x0) * 0.5f - r, hy = (y1 - y0) * 0.5f - r;
    const float qx = std::fabs(x - cx) - hx, qy = std::fabs(y - cy) - hy;
    return std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - r;
}

// Signed distance to a five-pointed star centred at (cx, cy), outer radius r, inner radius ri.
float Star(float x, float y, float cx, float cy, float r, float ri) {
    // Inside test by polygon winding, distance by the nearest edge.
    float px = x - cx, py = y - cy;
    float best = 1e9f;
    bool inside = false;
    // Ten corners, 36 degrees apart and starting straight up, alternate between the outer and
    // inner radius; each pass handles the edge from corner i to the next, and % 10 closes the
    // outline.
    for (int i = 0; i < 10; ++i) {
        auto corner = [&](int k, float& ox, float& oy) {
            const float a = PI / 2 + k * PI / 5;
            const float rad = k % 2 == 0 ? r : ri;
            ox = std::cos(a) * rad;
            oy = std::sin(a) * rad;
        };
        float ax, ay, bx, by;
        corner(i, ax, ay);
        corner((i + 1) % 10, bx, by);
        const float ex = bx - ax, ey = by - ay;
        // The nearest point of the edge, clamped to its ends so that beyond a corner the distance
        // is to the corner itself.
        const float t = Clamp01(((px - ax) * ex + (py - ay) * ey) / (ex * ex + ey * ey));
        best = std::min(best, std::hypot(px - ax - ex * t, py - ay - ey * t));
        // Each edge crossed by a ray going towards +x flips the flag, so an odd count means
        // inside. The first test must stay first: it passes only when ay and by differ, which
        // keeps the division from being by zero.
        if ((ay > py) != (by > py) && px < ax + (py - ay) / (by - ay) * ex) inside = !inside;
    }
    return inside ? -best : best;
}

// Fills a picture by calling `shade` for every pixel centre.
template <class F>
Picture Draw(int w, int h, F shade) {
    Picture p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) p.Set(x, y, shade(x + 0.5f, y + 0.5f));
    return p;
}

// Scales the alpha the colour already has rather than replacing it.
Rgba WithAlpha(Rgba c, float a) { return {c.r, c.g, c.b, c.a * a}; }

const Rgba WHITE{1, 1, 1, 1};
const Rgba GOLD{1.0f, 0.80f, 0.18f, 1};
const Rgba GOLD_DARK{0.72f, 0.42f, 0.05f, 1};
const Rgba OUTLINE{0.22f, 0.12f, 0.05f, 1};

}  // namespace

Picture::Picture(int width, int height)
    : _width(width), _height(height), _pixels(static_cast<std::size_t>(width) * height) {}

// Source-over for colours not multiplied by alpha: each colour is weighted by its share of the
// final opacity. Half-opaque over half-opaque gives outA = 0.75, with weights 2/3 and 1/3. A fully
// transparent result returns early because the weights divide by outA.
void Picture::Blend(int x, int y, Rgba c, float k) {
    const float a = c.a * Clamp01(k);
    Rgba d = At(x, y);
    const float outA = a + d.a * (1 - a);
    if (outA <= 0) return Set(x, y, {0, 0, 0, 0});
    auto ch = [&](float s, float t) { return (s * a + t * d.a * (1 - a)) / outA; };
    Set(x, y, {ch(c.r, d.r), ch(c.g, d.g), ch(c.b, d.b), outA});
}

// Overwrites the target, alpha included, without blending. The picture has to fit at (x0, y0);
// Pack tests that before calling.
void Picture::Paste(const Picture& p, int x0, int y0) {
    for (int y = 0; y < p.Height(); ++y)
        for (int x = 0; x < p.Width(); ++x) Set(x0 + x, y0 + y, p.At(x, y));
}

std::vector<Sprite> JoystickSprites() {
    // The base: a faint disc with a bright rim; the knob: a solid disc, lighter on top.
    Picture base = Draw(192, 192, [](float x, float y) {
        const float d = Circle(x, y, 96, 96, 92);
        Rgba c = WithAlpha(WHITE, 0.28f * Cover(d));
        // The rim covers d from -9 to -1, radii 83 to 91. There the alpha becomes 0.28 + (0.9 -
        // 0.28) * 0.85, about 0.81.
        const float rim = std::fabs(d + 5) - 4;
        return Mix(c, WithAlpha(WHITE, 0.9f), Cover(rim) * 0.85f);
    });
    Picture knob = Draw(96, 96, [](float x, float y) {
        const float d = Circle(x, y, 48, 48, 44);
        const float shade = 0.82f + 0.18f * Clamp01((y - 10) / 76);
        Rgba c{shade, shade, shade, Cover(d)};
        // Both colours carry the same Cover(d) alpha, so the darker rim changes the tint without
        // touching the disc's soft edge.
        return Mix(c, Rgba{0.55f, 0.6f, 0.65f, Cover(d)}, Cover(std::fabs(d + 2) - 2));
    });
    return {{"joystick_base", std::move(base)}, {"joystick_knob", std::move(knob)}};
}

std::vector<Sprite> BarSprites() {
    // White shapes, tinted in the scene: a pill for bars (sliced by its half height), a panel with
    // rounded corners, and a soft dot.
    Picture pill = Draw(64, 64, [](float x, float y) { return WithAlpha(WHITE, Cover(Circle(x, y, 32, 32, 31))); });
    Picture panel =
        Draw(64, 64, [](float x, float y) { return WithAlpha(WHITE, Cover(RoundRect(x, y, 1, 1, 63, 63, 22))); });
    Picture dot = Draw(64, 64, [](float x, float y) {
        // Fades from 1 at the centre to 0 at 31 pixels, just short of the picture's sides; the
        // smoothstep below flattens both ends and gives 0.5 halfway, at 15.5 pixels.
        const float t = Clamp01(1 - std::hypot(x - 32, y - 32) / 31);
        return WithAlpha(WHITE, t * t * (3 - 2 * t));
    });
    return {{"pill", std::move(pill)}, {"panel", std::move(panel)}, {"dot", std::move(dot)}};
}

std::vector<Sprite> IconSprites() {
    Picture starIcon = Draw(96, 96, [](float x, float y) {
        const float d = Star(x, y, 48, 46, 44, 19);
        const float light = Clamp01((x - y + 40) / 90);
        Rgba body = Mix(GOLD_DARK, GOLD, 0.45f + 0.55f * light);
        // The body stops 3 pixels inside the star's edge and the outline fills the rest.
        // Multiplying the outline by Cover(d) trims it to the silhouette.
        Rgba c = WithAlpha(body, Cover(d + 3));
        c = Mix(c, WithAlpha(OUTLINE, 1), Cover(std::fabs(d + 1.5f) - 1.8f) * Cover(d));
        return c;
    });
    Picture carrot = Draw(96, 96, [](float x, float y) {
        // A tapered body pointing down-left, leaves at the top right.
        const float ax = 68, ay = 64, bx = 12, by = 10;  // thick end, tip
        const float ex = bx - ax, ey = by - ay;
        const float t = Clamp01(((x - ax) * ex + (y - ay) * ey) / (ex * ex + ey * ey));
        // Distance to a segment whose radius tapers with t, from 19 at the thick end to 2 at the
        // tip.
        const float dist = std::hypot(x - ax - ex * t, y - ay - ey * t) - (17 * (1 - t) + 2);
        Rgba orange{1.0f, 0.52f, 0.1f, 1};
        Rgba c{0, 0, 0, 0};
        // Three leaves at 0.1, 0.55 and 1.0 radians, each an ellipse of half size 7 by 11.2. They
        // are painted before the body, which then hides their lower ends.
        for (int k = 0; k < 3; ++k) {
            const float a = 0.55f + 0.45f * (k - 1);
            const float lx = ax + std::cos(a) * 14, ly = ay + std::sin(a) * 14;
            const float leaf = std::hypot((x - lx) * 1.6f, y - ly) / 1.6f - 7;
            c = Mix(c, Rgba{0.25f, 0.7f, 0.2f, 1}, Cover(leaf));
        }
        // Six thin darker bands, at t = 1/12, 3/12 and so on to 11/12. Beyond either end t is
        // clamped to 0 or 1, where fmod gives 0, so the rounded ends get no band.
        const float stripe = std::fabs(std::fmod(t * 6.0f, 1.0f) - 0.5f) < 0.06f ? 0.85f : 1.0f;
        c = Mix(c, Rgba{orange.r * stripe, orange.g * stripe, orange.b, 1}, Cover(dist + 2));
        c = Mix(c, WithAlpha(OUTLINE, 1), Cover(std::fabs(dist + 1) - 1.5f) * Cover(dist));
        return c;
    });
    Picture saw = Draw(96, 96, [](float x, float y) {
        // A circular saw blade seen from above: hooked teeth round a steel disc, a dark hub.
        constexpr int TEETH = 14;
        const float dx = x - 48, dy = y - 48, r = std::hypot(dx, dy);
        // The angle as a tooth count from 0 to 14. TEETH must be whole, or the pattern would not
        // meet itself where atan2 jumps from PI to -PI.
        const float turn = (std::atan2(dy, dx) + PI) / (2 * PI) * TEETH;
        const float along = turn - std::floor(turn);  // 0 at a tooth's tip, rising to its root
        // The rim falls from 44 to 35 along a tooth, then jumps back to 44 at the next, which
        // makes the hook. d is measured along the radius, not to the nearest edge.
        const float d = r - (44 - 9 * along);
        const float light = Clamp01((x - y + 50) / 100);
        const Rgba steel{0.62f + 0.3f * light, 0.65f + 0.3f * light, 0.7f + 0.28f * light, 1};
        Rgba c = WithAlpha(steel, Cover(d + 2));
        c = Mix(c, WithAlpha(OUTLINE, 1), Cover(std::fabs(d + 1) - 1.5f) * Cover(d));
        // a bright ring groove and the hub with its bolt
        c = Mix(c, Rgba{0.93f, 0.95f, 1, 1}, Cover(std::fabs(r - 27) - 1.2f) * 0.6f);
        c = Mix(c, Rgba{0.86f, 0.16f, 0.2f, 1}, Cover(r - 13));
        c = Mix(c, WithAlpha(OUTLINE, 1), Cover(std::fabs(r - 13) - 1.2f));
        c = Mix(c, Rgba{0.95f, 0.95f, 0.95f, 1}, Cover(r - 4));
        return c;
    });
    return {{"star", std::move(starIcon)}, {"carrot", std::move(carrot)}, {"saw", std::move(saw)}};
}

std::vector<Sprite> BannerSprites() {
    // The ribbon: a red band with gold edges and folded, notched tails.
    Picture ribbon = Draw(256, 96, [](float x, float y) {
        Rgba red{0.86f, 0.16f, 0.2f, 1}, darkRed{0.55f, 0.07f, 0.12f, 1};
        Rgba c{0, 0, 0, 0};
        // Tails behind the band, notched at the outer ends.
        for (float side : {-1.0f, 1.0f}) {
            // Mirrors x for the right-hand tail, so one shape serves both ends.
            const float lx = side < 0 ? x : 256 - x;
            const float notch = 14 - std::fabs(y - 40) * 0.7f;
            // The max cuts the notch out of the rectangle: it reaches in to lx = 14 at y = 40 and
            // narrows away from there.
            const float inTail = std::max({RoundRect(lx, y, 2, 12, 60, 68, 3), notch - lx});
            c = Mix(c, darkRed, Cover(inTail));
        }
        const float band = RoundRect(x, y, 26, 24, 230, 90, 8);
        // Two gold lines, 5 pixels wide, centred 4 pixels inside the band's lower and upper edges;
        // multiplying by Cover(band) below cuts them off at its rounded ends.
        const float edge = std::min(std::fabs(y - 28), std::fabs(y - 86)) - 2.5f;
        c = Mix(c, Mix(red, Rgba{1, 0.35f, 0.35f, 1}, Clamp01((y - 24) / 66) * 0.5f), Cover(band));
        c = Mix(c, GOLD, Cover(edge) * Cover(band));
        return c;
    });
    Picture beams = Draw(256, 256, [](float x, float y) {
        const float dx = x - 128, dy = y - 128, r = std::hypot(dx, dy);
        const float a = std::atan2(dy, dx);
        // Twelve rays round the circle. Cubing narrows them: a value of 0.5 between rays drops to
        // 0.125.
        const float ray = 0.5f + 0.5f * std::cos(a * 12);
        const float fall = Clamp01(1 - r / 126);
        return WithAlpha(WHITE, std::pow(ray, 3.0f) * fall * fall * 0.9f);
    });
    Picture flare = Draw(128, 128, [](float x, float y) {
        const float dx = (x - 64) / 62, dy = (y - 64) / 62;
        const float glow = Clamp01(1 - std::hypot(dx, dy));
        const float streak = Clamp01(1 - std::fabs(dy) * 9) * Clamp01(1 - std::fabs(dx));
        const float streakV = Clamp01(1 - std::fabs(dx) * 12) * Clamp01(1 - std::fabs(dy)) * 0.6f;
        // The glow and both streaks add up to 2.4 at the centre, so the sum is clamped to full
        // white.
        return WithAlpha(WHITE, Clamp01(glow * glow * 0.8f + streak + streakV));
    });
    return {{"ribbon", std::move(ribbon)}, {"beams", std::move(beams)}, {"flare", std::move(flare)}};
}

std::vector<Sprite> HudSprites() {
    std::vector<Sprite> all;
    // The order of families matters beyond looks: Pack's sort is stable, so sprites of equal
    // height are placed in this order.
    for (auto family : {BannerSprites, JoystickSprites, IconSprites, BarSprites})
        for (Sprite& s : family()) all.push_back(std::move(s));
    return all;
}

// Fills rows from left to right, opening a new one when a sprite would cross the right side. With
// HudSprites and side 512 the rows start at y = 0, 258 and 388, and the last ends at 484. On
// false, the atlas and `placed` keep whatever was placed before the sprite that did not fit.
bool Pack(const std::vector<Sprite>& sprites, int side, Picture& atlas, std::vector<Placed>& placed) {
    // Empty pixels between neighbours, so that filtered sampling at a sprite's edge does not pick
    // up the next one.
    constexpr int GAP = 2;
    int x = 0, y = 0, rowHeight = 0;
    // Tallest first, so each row is filled with sprites of about its height.
    std::vector<const Sprite*> order;
    for (const Sprite& s : sprites) order.push_back(&s);
    std::stable_sort(order.begin(), order.end(),
                     [](const Sprite* a, const Sprite* b) { return a->Image.Height() > b->Image.Height(); });
    for (const Sprite* sprite : order) {
        const Sprite& s = *sprite;
        const int w = s.Image.Width(), h = s.Image.Height();
        if (x + w > side) {
            x = 0;
            y += rowHeight + GAP;
            rowHeight = 0;
        }
        // Checked again after the wrap: a sprite wider than the atlas fails even at the start of a
        // row.
        if (x + w > side || y + h > side) return false;
        atlas.Paste(s.Image, x, y);
        placed.push_back({s.Name, x, y, w, h});
        x += w + GAP;
        rowHeight = std::max(rowHeight, h);
    }
    return true;
}

// The same falloff as the dot in BarSprites, kept as a picture of its own outside the atlas.
Picture ParticleSprite() {
    return Draw(64, 64, [](float x, float y) {
        const float t = Clamp01(1 - std::hypot(x - 32, y - 32) / 31);
        return WithAlpha(WHITE, std::sqrt(t) * t * (3 - 2 * t) > 0 ? t * t * (3 - 2 * t) : 0);
    });
}

bool WritePng(const Picture& p, const std::filesystem::path& path) {
    std::vector<unsigned char> bytes(static_cast<std::size_t>(p.Width()) * p.Height() * 4);
    // Clamps first, then rounds to the nearest step, so 0.5 is stored as 128.
    auto byte = [](float v) { return static_cast<unsigned char>(std::lround(Clamp01(v) * 255)); };
    for (int y = 0; y < p.Height(); ++y)
        for (int x = 0; x < p.Width(); ++x) {
            const Rgba c = p.At(x, p.Height() - 1 - y);  // top row first
            unsigned char* o = &bytes[(static_cast<std::size_t>(y) * p.Width() + x) * 4];
            o[0] = byte(c.r);
            o[1] = byte(c.g);
            o[2] = byte(c.b);
            o[3] = byte(c.a);
        }
    return stbi_write_png(path.string().c_str(), p.Width(), p.Height(), 4, bytes.data(), p.Width() * 4) != 0;
}

// Writes one JSON object with a line per sprite: x, y, width and height as fractions of the side,
// y from the bottom. A 192-pixel sprite at (258, 0) in a 512 atlas becomes [0.503906, 0.000000,
// 0.375000, 0.375000]. Names are written unescaped into a line of at most 255 characters, so keep
// them short and free of quotes and backslashes.
bool WriteTable(const std::vector<Placed>& placed, int side, const std::filesystem::path& path) {
    std::ofstream out(path);
    if (!out) return false;
    out << "{\n";
    for (std::size_t i = 0; i < placed.size(); ++i) {
        const Placed& p = placed[i];
        char line[256];
        std::snprintf(line, sizeof line, "  \"%s\": [%.6f, %.6f, %.6f, %.6f]%s\n", p.Name.c_str(),
                      static_cast<double>(p.X) / side, static_cast<double>(p.Y) / side,
                      static_cast<double>(p.Width) / side, static_cast<double>(p.Height) / side,
                      i + 1 < placed.size() ? "," : "");
        out << line;
    }
    out << "}\n";
    return static_cast<bool>(out);
}

}  // namespace uiart
