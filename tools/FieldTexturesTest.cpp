/*
 * Checks the drawn pictures in two ways: by reading pixels straight from the drawing functions,
 * and by decoding PNG files and comparing bytes. The shape tests look at alpha alone, while the
 * illustration tests count samples whose colour passes a loose predicate, so a shade can shift a
 * little without breaking them. Decoded files hold the top row first, so they are compared with
 * TopRowFirstBytes and not pixel by pixel at equal y. The last test also depends on the files in
 * FIELD_TEXTURE_DIR, not on the code alone.
 */
#include "field_textures.h"

#include <gtest/gtest.h>
#include <stb_image.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

using fieldtex::Picture;
using fieldtex::Rgba;

// The field samples one texel per blade at this spacing.
constexpr int STEP = fieldtex::SIDE / 128;

// Bytes stays empty when decoding fails, which is how a missing or broken file is detected.
struct Loaded {
    int W = 0, H = 0;
    std::vector<std::uint8_t> Bytes;  // RGBA, top row first
};

Loaded LoadPng(const std::filesystem::path& path) {
    Loaded out;
    int comp = 0;
    // The final 4 makes stb deliver RGBA whatever the file stores, so the size computed below
    // holds; comp only receives the file's own channel count.
    std::unique_ptr<stbi_uc, void (*)(void*)> data(stbi_load(path.string().c_str(), &out.W, &out.H, &comp, 4),
                                                   stbi_image_free);
    if (data) out.Bytes.assign(data.get(), data.get() + static_cast<std::size_t>(out.W) * out.H * 4);
    return out;
}

// The green floor parts the flower's heart from its rim: 255,212,0 passes, but 246,136,22 fails
// because 136 is not above 180.
bool Yellow(Rgba c) { return c.r > 220 && c.g > 180 && c.b < 80; }
bool Orange(Rgba c) { return c.r > 220 && c.g > 90 && c.g < 170 && c.b < 60; }
bool Red(Rgba c) { return c.r > 200 && c.g < 80 && c.b < 80; }
bool Green(Rgba c) { return c.g > c.r + 30 && c.g > c.b + 30; }
// Water 38,140,222 and wave 104,188,246 both pass; the bubbles, 200,236,255, fail because 255 is
// not above 200 + 60.
bool WaterBlue(Rgba c) { return c.b > 180 && c.b > c.r + 60; }
bool Pink(Rgba c) { return c.r > 220 && c.b > 120 && c.g < c.b; }

// Rows run from y0 up to but not including y1, counted from the bottom. With STEP at 2, a whole
// picture gives 128 * 128 = 16384 samples.
int CountSamples(const Picture& p, bool (*pred)(Rgba), int y0 = 0, int y1 = fieldtex::SIDE) {
    int n = 0;
    for (int y = y0; y < y1; y += STEP)
        for (int x = 0; x < p.Width(); x += STEP) n += pred(p.At(x, y)) ? 1 : 0;
    return n;
}

TEST(FieldShape, OnlyInteriorEdgeOrNothing) {
    const Picture p = fieldtex::MakeShape();
    ASSERT_EQ(p.Width(), 256);
    ASSERT_EQ(p.Height(), 256);
    int present = 0;
    for (int y = 0; y < p.Height(); ++y)
        for (int x = 0; x < p.Width(); ++x) {
            const auto a = p.At(x, y).a;
            ASSERT_TRUE(a == 0 || a == fieldtex::EDGE_ALPHA || a == fieldtex::INTERIOR_ALPHA)
                << "alpha " << int(a) << " at " << x << "," << y;
            present += a > 0 ? 1 : 0;
        }
    EXPECT_GT(present, 256 * 256 * 3 / 4) << "the shape should fill most of the square";
    EXPECT_EQ(p.At(128, 128).a, fieldtex::INTERIOR_ALPHA);
    EXPECT_EQ(p.At(0, 0).a, 0);
    EXPECT_EQ(p.At(255, 0).a, 0);
    EXPECT_EQ(p.At(0, 255).a, 0);
    EXPECT_EQ(p.At(255, 255).a, 0);
}

TEST(FieldShape, InteriorBladesNeverTouchBareGround) {
    const Picture p = fieldtex::MakeShape();
    int edgeBlades = 0;
    for (int y = 0; y < p.Height(); y += STEP)
        for (int x = 0; x < p.Width(); x += STEP) {
            const auto a = p.At(x, y).a;
            edgeBlades += a == fieldtex::EDGE_ALPHA ? 1 : 0;
            if (a != fieldtex::INTERIOR_ALPHA) continue;
            for (auto [dx, dy] : {std::pair{STEP, 0}, {-STEP, 0}, {0, STEP}, {0, -STEP}}) {
                const int nx = x + dx, ny = y + dy;
                // Has to come before the lookup below, because At does no bounds check.
                ASSERT_TRUE(nx >= 0 && ny >= 0 && nx < p.Width() && ny < p.Height());
                EXPECT_GT(p.At(nx, ny).a, 0) << "interior blade " << x << "," << y << " borders bare ground";
            }
        }
    EXPECT_GT(edgeBlades, 4 * 100) << "the edge ring should run all the way round";
}

TEST(FieldShape, SymmetricAcrossBothAxes) {
    const Picture p = fieldtex::MakeShape();
    for (int y = 0; y < p.Height(); ++y)
        for (int x = 0; x < p.Width(); ++x) {
            // Column x mirrors to 255 - x, so 0 pairs with 255 and 127 with 128; no column is its
            // own mirror.
            ASSERT_EQ(p.At(x, y).a, p.At(p.Width() - 1 - x, y).a) << x << "," << y;
            ASSERT_EQ(p.At(x, y).a, p.At(x, p.Height() - 1 - y).a) << x << "," << y;
        }
}

TEST(FieldIllustrations, OpaqueFullSizeAndDistinct) {
    std::vector<Picture> pictures;
    for (const auto& t : fieldtex::FieldTextures()) {
        // The shape is left out because its alpha varies and it holds a single grass colour.
        if (std::string(t.File) == "field_shape.png") continue;
        Picture p = t.Make();
        ASSERT_EQ(p.Width(), 256) << t.File;
        ASSERT_EQ(p.Height(), 256) << t.File;
        std::set<std::tuple<int, int, int>> colours;
        for (int y = 0; y < p.Height(); ++y)
            for (int x = 0; x < p.Width(); ++x) {
                const Rgba c = p.At(x, y);
                ASSERT_EQ(c.a, 255) << t.File << " at " << x << "," << y;
                colours.insert({c.r, c.g, c.b});
            }
        // Flat fills: a handful of clean colours, not a gradient soup.
        EXPECT_GE(colours.size(), 6u) << t.File;
        // Paint never blends, so the count stays near the declared palette, nine colours for the
        // flower. Antialiased edges would add in-between shades and break this limit.
        EXPECT_LE(colours.size(), 16u) << t.File;
        pictures.push_back(std::move(p));
    }
    ASSERT_GE(pictures.size(), 3u);
    for (std::size_t i = 0; i < pictures.size(); ++i)
        for (std::size_t j = i + 1; j < pictures.size(); ++j) EXPECT_FALSE(pictures[i] == pictures[j]);
}

TEST(FieldIllustrations, FlowerStandsOnTheNearEdge) {
    const Picture p = fieldtex::MakeFlower();
    const int half = fieldtex::SIDE / 2;
    // Daisy centres are yellow too and three of them lie in the near half, so this asks for a
    // ratio instead of zero.
    EXPECT_GT(CountSamples(p, Yellow, half, 256), 3 * CountSamples(p, Yellow, 0, half))
        << "the yellow heart belongs in the far half";
    EXPECT_GT(CountSamples(p, Pink), 400) << "petals should cover a good part of the field";
    EXPECT_GT(CountSamples(p, Green, 0, half), 128 * 64 / 2) << "stem, leaves and lawn fill the near half";
}

TEST(FieldIllustrations, FishIsOrangeOnWater) {
    const Picture p = fieldtex::MakeFish();
    // This point lies on the small fin painted over the body; its 232,92,0 still counts as orange.
    EXPECT_TRUE(Orange(p.At(140, 110)));
    EXPECT_TRUE(WaterBlue(p.At(128, 240)));
    EXPECT_GT(CountSamples(p, Orange), 1500);
    EXPECT_GT(CountSamples(p, WaterBlue), 4000);
}

TEST(FieldIllustrations, RainbowArchesUpwards) {
    const Picture p = fieldtex::MakeRainbow();
    const int half = fieldtex::SIDE / 2;
    EXPECT_GT(CountSamples(p, Red, half, 256), 0);
    // The arcs are cut off below y = 52, so rows 0 to 47 hold none of the red band.
    EXPECT_GT(CountSamples(p, Red, half, 256), CountSamples(p, Red, 0, 48)) << "the arc rises from the near edge";
    EXPECT_TRUE(Green(p.At(128, 4))) << "ground at the near edge";
}

TEST(FieldTextures, DrawingIsDeterministic) {
    for (const auto& t : fieldtex::FieldTextures()) EXPECT_TRUE(t.Make() == t.Make()) << t.File;
}

TEST(FieldTextures, PngIsWrittenUpright) {
    const Picture p = fieldtex::MakeFlower();
    const auto path = std::filesystem::path(::testing::TempDir()) / "field_textures_upright.png";
    ASSERT_TRUE(fieldtex::WritePng(p, path));
    const Loaded img = LoadPng(path);
    // Removed right after decoding, so a failing check below leaves no file behind.
    std::filesystem::remove(path);
    ASSERT_EQ(img.W, 256);
    ASSERT_EQ(img.H, 256);
    // First file row is the picture's far edge (top when viewed).
    for (int x = 0; x < 256; ++x) {
        const Rgba c = p.At(x, 255);
        const std::uint8_t* f = &img.Bytes[static_cast<std::size_t>(x) * 4];
        ASSERT_EQ(f[0], c.r);
        ASSERT_EQ(f[1], c.g);
        ASSERT_EQ(f[2], c.b);
    }
    // WritePng uses the same TopRowFirstBytes, so this comparison alone would not notice a wrong
    // flip; the loop above reads through At and does.
    EXPECT_EQ(img.Bytes, p.TopRowFirstBytes());
}

// The game loads the committed files, not the generator; they must not drift apart.
TEST(FieldTextures, CommittedFilesMatchTheGenerator) {
    for (const auto& t : fieldtex::FieldTextures()) {
        const auto path = std::filesystem::path(FIELD_TEXTURE_DIR) / t.File;
        const Loaded img = LoadPng(path);
        ASSERT_FALSE(img.Bytes.empty()) << "missing or unreadable " << path;
        // Compares decoded pixels, so a file compressed differently still matches.
        EXPECT_TRUE(img.Bytes == t.Make().TopRowFirstBytes()) << path << " is stale: rebuild the field_textures target";
    }
}

}  // namespace
