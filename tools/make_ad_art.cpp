// Draws the house ads and the booster panel's pictures:
//   ads/<card>_landscape.png, ads/<card>_portrait.png  cross-promotion cards for the studio's other games
//   ui/booster_outline.png, ui/booster_button.png, ui/booster_busy.png  the booster panel
// Usage: make_ad_art <assets folder>. The output is committed; the game never runs this.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <stb_image_write.h>
#include <stb_truetype.h>

namespace {

// Channels run from 0 to 1, and the colour is not multiplied by its alpha.
struct Colour {
    float r, g, b, a = 1;
};

// Takes 0xRRGGBB: 0xF08A24 splits into 240, 138 and 36, giving about 0.94, 0.54 and 0.14.
Colour Hex(unsigned rgb, float a = 1) {
    return {((rgb >> 16) & 255) / 255.0f, ((rgb >> 8) & 255) / 255.0f, (rgb & 255) / 255.0f, a};
}

// t = 0 gives x and t = 1 gives y; t is not clamped, so callers keep it in that range.
Colour Mix(Colour x, Colour y, float t) {
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}

float Clamp01(float v) { return std::min(1.0f, std::max(0.0f, v)); }

// A picture with its origin at the top left (as the PNG file is written).
struct Picture {
    int W, H;
    std::vector<Colour> Px;
    Picture(int width, int height, Colour fill = {0, 0, 0, 0})
        : W(width), H(height), Px(size_t(width) * height, fill) {}

    // Blends `C` over the pixel with coverage `cover`.
    void Blend(int x, int y, Colour c, float cover = 1) {
        // Pixels off the picture are dropped, so shapes and text may run over the border.
        if (x < 0 || y < 0 || x >= W || y >= H) return;
        Colour& d = Px[size_t(y) * W + x];
        const float a = Clamp01(c.a * cover);
        // Source-over blending with unmultiplied colours, hence the division by the resulting
        // alpha. White at half coverage over opaque black gives grey 0.5 with alpha 1; over an
        // empty pixel it stays pure white with alpha 0.5, so no dark fringe appears.
        const float outA = a + d.a * (1 - a);
        // Nothing to show, and dividing by outA below would be 0 / 0.
        if (outA <= 0) return;
        d.r = (c.r * a + d.r * d.a * (1 - a)) / outA;
        d.g = (c.g * a + d.g * d.a * (1 - a)) / outA;
        d.b = (c.b * a + d.b * d.a * (1 - a)) / outA;
        d.a = outA;
    }
    // Replaces the pixels instead of blending, so it has to come before other drawing. Dividing by
    // H - 1 makes the last row exactly `bottom`, which needs H to be at least 2.
    void VerticalGradient(Colour top, Colour bottom) {
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) Px[size_t(y) * W + x] = Mix(top, bottom, float(y) / float(H - 1));
    }
    // A filled shape given by a signed distance (negative inside), antialiased over one pixel.
    template <class F>
    void Shape(F distance, Colour c, int x0 = 0, int y0 = 0, int x1 = -1, int y1 = -1) {
        // A negative limit means the far border. The box only saves work: the distance decides
        // what is painted, so the box must enclose the whole shape.
        if (x1 < 0) x1 = W;
        if (y1 < 0) y1 = H;
        for (int y = std::max(0, y0); y < std::min(H, y1); ++y)
            for (int x = std::max(0, x0); x < std::min(W, x1); ++x) {
                const float d = distance(x + 0.5f, y + 0.5f);
                // Coverage is 0.5 - d: full from d = -0.5 inwards, half on the outline itself, and
                // nothing from d = 0.5 outwards.
                if (d < 0.5f) Blend(x, y, c, Clamp01(0.5f - d));
            }
    }
    void Circle(float cx, float cy, float r, Colour c) {
        // The margin of 2 leaves room for the antialiased half pixel and for int() cutting off
        // fractions.
        Shape([=](float x, float y) { return std::hypot(x - cx, y - cy) - r; }, c, int(cx - r - 2), int(cy - r - 2),
              int(cx + r + 2), int(cy + r + 2));
    }
    void RoundRect(float x, float y, float rw, float rh, float radius, Colour c) {
        // hx and hy are the half sizes of the inner rectangle left after taking off the radius;
        // the shape is all points within `radius` of it. The radius must not exceed half the
        // shorter side. At exactly half the height, hy is 0 and the ends become semicircles.
        const float cx = x + rw / 2, cy = y + rh / 2, hx = rw / 2 - radius, hy = rh / 2 - radius;
        Shape(
            [=](float px, float py) {
                const float qx = std::max(std::fabs(px - cx) - hx, 0.0f), qy = std::max(std::fabs(py - cy) - hy, 0.0f);
                return std::hypot(qx, qy) - radius;
            },
            c, int(x - 2), int(y - 2), int(x + rw + 2), int(y + rh + 2));
    }
    void Triangle(float ax, float ay, float bx, float by, float cx, float cy, Colour c) {
        // The cross product divided by the edge length gives the signed distance to the edge's
        // line, so the two ends of an edge must differ.
        auto edge = [](float x0, float y0, float x1, float y1, float x, float y) {
            const float ex = x1 - x0, ey = y1 - y0, len = std::hypot(ex, ey);
            return ((x - x0) * ey - (y - y0) * ex) / len;
        };
        // The third corner shows which side is the inside, and the sign makes that side negative.
        // Callers can therefore list the corners clockwise or counter-clockwise.
        const float sign = edge(ax, ay, bx, by, cx, cy) > 0 ? -1.0f : 1.0f;
        Shape(
            [=](float x, float y) {
                // The largest of the three distances is negative only when the point lies inside
                // all three edges.
                return std::max({sign * edge(ax, ay, bx, by, x, y), sign * edge(bx, by, cx, cy, x, y),
                                 sign * edge(cx, cy, ax, ay, x, y)});
            },
            c, int(std::min({ax, bx, cx}) - 2), int(std::min({ay, by, cy}) - 2), int(std::max({ax, bx, cx}) + 2),
            int(std::max({ay, by, cy}) + 2));
    }
    // Rolling hills: everything below y = base + amp * sin(...).
    void Hills(float base, float amp, float freq, float phase, Colour c) {
        // y grows downwards, so the value turns negative below the curve. It is the vertical
        // distance, not the shortest one.
        Shape([=](float x, float y) { return base + amp * std::sin(x * freq + phase) - y; }, c);
    }
    bool Save(const std::string& file) const {
        std::vector<unsigned char> bytes(Px.size() * 4);
        for (size_t i = 0; i < Px.size(); ++i) {
            // Clamped, then rounded to the nearest step, so 0.5 becomes 128. Alpha is stored
            // unmultiplied, as PNG expects.
            bytes[i * 4 + 0] = (unsigned char)std::lround(Clamp01(Px[i].r) * 255);
            bytes[i * 4 + 1] = (unsigned char)std::lround(Clamp01(Px[i].g) * 255);
            bytes[i * 4 + 2] = (unsigned char)std::lround(Clamp01(Px[i].b) * 255);
            bytes[i * 4 + 3] = (unsigned char)std::lround(Clamp01(Px[i].a) * 255);
        }
        return stbi_write_png(file.c_str(), W, H, 4, bytes.data(), W * 4) != 0;
    }
};

struct Font {
    // Info keeps a pointer into this buffer, so the bytes must stay put while the font is used.
    // Pass a Font by reference, since a copy's Info would still point at the first one's Data.
    std::vector<unsigned char> Data;
    stbtt_fontinfo Info{};
    bool Load(const char* file) {
        std::ifstream in(file, std::ios::binary);
        Data.assign(std::istreambuf_iterator<char>(in), {});
        // A file that cannot be opened leaves Data empty, and the check must come first because
        // the stb calls read from the buffer.
        return !Data.empty() && stbtt_InitFont(&Info, Data.data(), stbtt_GetFontOffsetForIndex(Data.data(), 0));
    }
    // Sums the advances without kerning. Draw moves its pen by the same amounts, which is why
    // centring on this width works. Each char is taken as one code point, so text has to be plain
    // ASCII.
    float Width(const std::string& text, float size) const {
        const float scale = stbtt_ScaleForPixelHeight(&Info, size);
        int advance = 0, lsb = 0;
        float w = 0;
        for (char ch : text) {
            stbtt_GetCodepointHMetrics(&Info, ch, &advance, &lsb);
            w += advance * scale;
        }
        return w;
    }
    // Text centred on cx with its baseline at `baseline`, with a soft shadow when `shadow` is set.
    void Draw(Picture& p, const std::string& text, float cx, float baseline, float size, Colour c,
              bool shadow = false) const {
        // The shadow goes down first so the text covers it, and passing false stops the recursion
        // after one level. Its offset grows with the size: at 64 it is 3.2 right and 3.84 down.
        if (shadow) Draw(p, text, cx + size * 0.05f, baseline + size * 0.06f, size, Hex(0x000000, 0.35f), false);
        const float scale = stbtt_ScaleForPixelHeight(&Info, size);
        float x = cx - Width(text, size) / 2;
        for (char ch : text) {
            int advance = 0, lsb = 0, gw = 0, gh = 0, ox = 0, oy = 0;
            stbtt_GetCodepointHMetrics(&Info, ch, &advance, &lsb);
            // The fraction of x is rendered into the glyph and the whole part places it, so letter
            // spacing is not rounded to full pixels. A pen at 10.3 draws a glyph shifted by 0.3
            // from column 10 + ox. A space yields an empty bitmap, and only its advance counts.
            unsigned char* bitmap =
                stbtt_GetCodepointBitmapSubpixel(&Info, scale, scale, x - std::floor(x), 0, ch, &gw, &gh, &ox, &oy);
            for (int j = 0; j < gh; ++j)
                for (int i = 0; i < gw; ++i)
                    if (bitmap[j * gw + i])
                        p.Blend(int(std::floor(x)) + ox + i, int(baseline) + oy + j, c, bitmap[j * gw + i] / 255.0f);
            stbtt_FreeBitmap(bitmap, nullptr);
            x += advance * scale;
        }
    }
};

// One cross-promotion card: a scene of the game, its name, a line about it and a play button.
struct Card {
    // Becomes part of the file name, as in carrot_catapult_landscape.png.
    const char* Id;
    const char* Title;
    const char* Tagline;
    Colour SkyTop, SkyBottom, Accent;
    void (*Scene)(Picture& p, float s);  // draws the game's picture, s = the short side / 540
};

// Places are fractions of W and H while sizes are multiplied by s, so one scene fits both the wide
// and the tall card. The hill frequency is per pixel and is therefore divided by s, which keeps
// the waves in proportion to the rest.
void CarrotScene(Picture& p, float s) {
    p.Hills(p.H * 0.62f, 18 * s, 0.012f / s, 0.5f, Hex(0x8CCF3A));
    p.Hills(p.H * 0.72f, 12 * s, 0.02f / s, 2.0f, Hex(0x5FBF3F));
    // A catapult arm and a carrot in flight.
    const float bx = p.W * 0.28f, by = p.H * 0.70f;
    p.RoundRect(bx - 60 * s, by - 14 * s, 120 * s, 28 * s, 10 * s, Hex(0x8A5A2B));
    p.Triangle(bx - 20 * s, by - 10 * s, bx + 100 * s, by - 150 * s, bx + 116 * s, by - 136 * s, Hex(0x9B6B3B));
    const float cx = p.W * 0.66f, cy = p.H * 0.34f;
    p.Triangle(cx - 70 * s, cy - 26 * s, cx - 50 * s, cy + 30 * s, cx + 120 * s, cy + 40 * s, Hex(0xF08A24));
    // Three leaves fan out from the carrot's blunt end, their upper tips at 50 and 14 above cy and
    // 22 below it, in units of s.
    for (int i = 0; i < 3; ++i)
        p.Triangle(cx - 62 * s, cy, cx - 120 * s, cy - 50 * s + i * 36 * s, cx - 96 * s, cy - 6 * s + i * 10 * s,
                   Hex(0x3FAF3F));
    // The trail bends down behind the carrot because the drop grows with i * i: 0, 6, 24, 54 and
    // 96 below the first puff, while the radius shrinks from 9 to 5.
    for (int i = 0; i < 5; ++i)
        p.Circle(cx - 150 * s - i * 40 * s, cy + 20 * s + i * i * 6 * s, (9 - i) * s, Hex(0xFFFFFF, 0.7f));
}

void HedgeScene(Picture& p, float s) {
    p.Circle(p.W * 0.8f, p.H * 0.2f, 60 * s, Hex(0xFFE066));
    p.Hills(p.H * 0.6f, 8 * s, 0.01f / s, 1.0f, Hex(0x6FBF4F));
    for (int row = 0; row < 3; ++row) {
        const float y = p.H * (0.62f + row * 0.09f);
        for (int i = 0; i < 6; ++i) {
            // The odd row shifts by 40 so the gaps between hedges do not line up.
            const float x = p.W * (0.04f + i * 0.17f) + (row % 2) * 40 * s;
            p.RoundRect(x, y, 120 * s, 38 * s, 18 * s, Mix(Hex(0x2E7D32), Hex(0x43A047), row * 0.4f));
        }
    }
    // A hopping rabbit: body, head, ears.
    const float rx = p.W * 0.45f, ry = p.H * 0.46f;
    p.Circle(rx, ry, 40 * s, Hex(0xF5F5F5));
    p.Circle(rx + 40 * s, ry - 30 * s, 26 * s, Hex(0xF5F5F5));
    p.RoundRect(rx + 28 * s, ry - 100 * s, 14 * s, 60 * s, 7 * s, Hex(0xF5F5F5));
    p.RoundRect(rx + 48 * s, ry - 96 * s, 14 * s, 56 * s, 7 * s, Hex(0xF5F5F5));
    p.Circle(rx + 52 * s, ry - 34 * s, 4 * s, Hex(0x222222));
}

void PondScene(Picture& p, float s) {
    p.Hills(p.H * 0.5f, 10 * s, 0.015f / s, 0.0f, Hex(0x7FC86A));
    // A plain half plane: everything below 58% of the height becomes water, covering the lower
    // part of the hill.
    p.Shape([&](float, float y) { return p.H * 0.58f - y; }, Hex(0x3A8FD8));
    for (int i = 0; i < 4; ++i) {
        const float cx = p.W * (0.25f + i * 0.17f), cy = p.H * (0.72f - i * 0.025f);
        const float r = (40 - i * 6) * s;
        // Dividing the x offset by 2.2 stretches the circle sideways, and the absolute value turns
        // the disc into a ring. For i = 0, r is 40, so the ring is 20 high and 44 wide from its
        // centre. Later rings shrink to suggest distance.
        p.Shape([=](float x, float y) { return std::fabs(std::hypot((x - cx) / 2.2f, y - cy) - r * 0.5f) - 2.5f * s; },
                Hex(0xFFFFFF, 0.75f));
    }
    p.Circle(p.W * 0.82f, p.H * 0.62f, 22 * s, Hex(0x9E9E9E));
    p.Circle(p.W * 0.82f - 6 * s, p.H * 0.62f - 6 * s, 8 * s, Hex(0xBDBDBD));
}

const Card CARDS[] = {
    {"carrot_catapult", "Carrot Catapult", "Fling carrots clean across the farm!", Hex(0x7EC8F0), Hex(0xDDF3FF),
     Hex(0xF08A24), CarrotScene},
    {"hedge_hopper", "Hedge Hopper", "Hop the hedges, dodge the shears!", Hex(0xFFC98A), Hex(0xFFF1D6), Hex(0x2E9D4C),
     HedgeScene},
    {"pond_skipper", "Pond Skipper", "How many skips can you make?", Hex(0x5EA9E6), Hex(0xCFE8FF), Hex(0x1565C0),
     PondScene},
};

// Layers go from back to front: sky, scene, text, button. The picture is saved last, and the
// result only reports whether that worked.
bool DrawCard(const Card& c, int w, int h, const Font& bold, const Font& regular, const std::string& file) {
    Picture p(w, h);
    p.VerticalGradient(c.SkyTop, c.SkyBottom);
    // Both sizes in use, 960 by 540 and 540 by 960, have a short side of 540 and so give s = 1.
    const float s = std::min(w, h) / 540.0f;
    c.Scene(p, s);
    const bool portrait = h > w;
    const float titleY = portrait ? h * 0.14f : h * 0.17f;
    bold.Draw(p, "GREENBLADE GAMES PRESENTS", w / 2.0f, titleY - 58 * s, 20 * s, Hex(0xFFFFFF, 0.9f), true);
    bold.Draw(p, c.Title, w / 2.0f, titleY, 64 * s, Hex(0xFFFFFF), true);
    const float bandY = portrait ? h * 0.80f : h * 0.80f;
    p.RoundRect(w * 0.08f, bandY - 44 * s, w * 0.84f, 60 * s, 30 * s, Hex(0x000000, 0.25f));
    regular.Draw(p, c.Tagline, w / 2.0f, bandY - 4 * s, 28 * s, Hex(0xFFFFFF));
    // The play button.
    const float bw = 260 * s, bh = 64 * s, by = h - bh - (portrait ? 60 : 24) * s;
    p.RoundRect(w / 2.0f - bw / 2, by + 5 * s, bw, bh, bh / 2, Hex(0x000000, 0.25f));
    p.RoundRect(w / 2.0f - bw / 2, by, bw, bh, bh / 2, c.Accent);
    bold.Draw(p, "PLAY FREE", w / 2.0f, by + bh * 0.68f, 30 * s, Hex(0xFFFFFF));
    return p.Save(file);
}

// The booster panel: a white ring (tinted by the panel: opaque when offering, faded while busy),
// the activate button (a yellow tile with the vehicle and a play mark: a rewarded ad), and the busy
// face the countdown is written on.
void Vehicle(Picture& p, float cx, float cy, float s) {
    // cx, cy is a point inside the body, not the middle of the drawing: at s = 1 it reaches 38 up
    // and 27 down. The wheels come after the body to overlap it.
    p.RoundRect(cx - 40 * s, cy - 18 * s, 80 * s, 30 * s, 8 * s, Hex(0xF2C230));
    p.RoundRect(cx - 14 * s, cy - 38 * s, 30 * s, 24 * s, 6 * s, Hex(0xE0A800));
    p.Circle(cx - 24 * s, cy + 14 * s, 13 * s, Hex(0x212121));
    p.Circle(cx + 26 * s, cy + 14 * s, 13 * s, Hex(0x212121));
    p.Circle(cx - 24 * s, cy + 14 * s, 5 * s, Hex(0x9E9E9E));
    p.Circle(cx + 26 * s, cy + 14 * s, 5 * s, Hex(0x9E9E9E));
}

bool DrawBooster(const std::string& ui, const Font& bold) {
    Picture outline(176, 176);
    outline.RoundRect(2, 2, 172, 172, 30, Hex(0xFFFFFF));
    outline.Shape(
        [](float x, float y) {
            const float qx = std::max(std::fabs(x - 88) - 58.0f, 0.0f), qy = std::max(std::fabs(y - 88) - 58.0f, 0.0f);
            return -(std::hypot(qx, qy) - 22);
        },
        Hex(0xFFFFFF, 0), 0, 0);
    // Clear the inside: the ring is 8 pixels wide.
    for (int y = 0; y < 176; ++y)
        for (int x = 0; x < 176; ++x) {
            // The same rounded-rectangle distance as in RoundRect, with 58 + 22 = 80, so the
            // cleared area runs from 8 to 168 on both axes.
            const float qx = std::max(std::fabs(x + 0.5f - 88) - 58.0f, 0.0f),
                        qy = std::max(std::fabs(y + 0.5f - 88) - 58.0f, 0.0f);
            const float d = std::hypot(qx, qy) - 22;
            // Scales alpha directly because Blend can only add coverage, never take it away. The
            // factor is the reverse of the one in Shape: 0 well inside, half on the outline, 1
            // from d = 0.5 outwards. The colour stays white for tinting.
            if (d < 0.5f) outline.Px[size_t(y) * 176 + x].a *= Clamp01(d + 0.5f);
        }

    Picture button(150, 150);
    // The same tile 4 pixels lower, drawn first so that only its lower rim shows as a shadow.
    button.RoundRect(4, 8, 142, 138, 24, Hex(0x000000, 0.3f));
    button.RoundRect(4, 4, 142, 138, 24, Hex(0x43A047));
    button.RoundRect(10, 10, 130, 60, 20, Hex(0xFFFFFF, 0.12f));
    Vehicle(button, 75, 62, 1.0f);
    button.Circle(118, 30, 18, Hex(0xFFFFFF));
    button.Triangle(112, 20, 112, 40, 128, 30, Hex(0x43A047));
    bold.Draw(button, "BOOST", 75, 128, 30, Hex(0xFFFFFF), true);

    Picture busy(150, 150);
    busy.RoundRect(4, 4, 142, 142, 24, Hex(0xF08A24));
    busy.RoundRect(10, 10, 130, 60, 20, Hex(0xFFFFFF, 0.12f));
    Vehicle(busy, 75, 44, 0.7f);
    // The chain stops at the first failed write, so later files are then left as they were.
    return outline.Save(ui + "/booster_outline.png") && button.Save(ui + "/booster_button.png") &&
           busy.Save(ui + "/booster_busy.png");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_ad_art <assets folder>\n");
        return 2;
    }
    const std::string assets = argv[1];
    Font bold, regular;
    // The fonts must be installed at exactly these paths. Both are loaded before any drawing, so a
    // missing font leaves the existing pictures untouched.
    if (!bold.Load("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf") ||
        !regular.Load("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")) {
        std::fprintf(stderr, "make_ad_art: cannot read the DejaVu fonts\n");
        return 1;
    }
    bool ok = true;
    for (const Card& c : CARDS) {
        // Once ok is false, && skips the remaining cards and the booster, and the message below is
        // printed once. Files saved before the failure stay in place.
        ok = ok && DrawCard(c, 960, 540, bold, regular, assets + "/ads/" + c.Id + "_landscape.png");
        ok = ok && DrawCard(c, 540, 960, bold, regular, assets + "/ads/" + c.Id + "_portrait.png");
    }
    ok = ok && DrawBooster(assets + "/ui", bold);
    if (!ok) {
        std::fprintf(stderr, "make_ad_art: cannot write under %s (do ads/ and ui/ exist?)\n", assets.c_str());
        return 1;
    }
    return 0;
}
