// The push-normals tool: the image's directions and the file it writes.
#include "game/mowing/TMP.h"

#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "engine/scene/Scene.h"

namespace mf {
namespace {

namespace fs = std::filesystem;

// A direction component n is stored as 0.5 + 0.5 * n, with x in red, y in blue and green left at
// 0. Pixel (256, 256) lies diagonally from the centre, so both components are 1 / sqrt(2) and both
// channels come to about 0.854.
TEST(TMP, PixelsHoldTheDirectionAwayFromPixel255) {
    struct Case {
        int x, y;
        Rgba color;
    };
    const Case cases[] = {
        {255, 255, {0.5f, 0, 0.5f, 1}},  // the centre: no direction
        {511, 255, {1, 0, 0.5f, 1}},
        {255, 0, {0.5f, 0, 0, 1}},
        {0, 255, {0, 0, 0.5f, 1}},
        {256, 256, {0.5f + 0.5f / std::sqrt(2.0f), 0, 0.5f + 0.5f / std::sqrt(2.0f), 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pixel (" << c.x << ", " << c.y << ")");
        const Rgba p = TMP::PushNormal(c.x, c.y);
        EXPECT_FLOAT_EQ(p.r, c.color.r);
        EXPECT_FLOAT_EQ(p.g, c.color.g);
        EXPECT_FLOAT_EQ(p.b, c.color.b);
        EXPECT_FLOAT_EQ(p.a, c.color.a);
    }
}

// Points the application's data folder at a fresh folder for the length of a test.
class PushNormalsFile : public ::testing::Test {
protected:
    PushNormalsFile() {
        // The process id keeps test processes running at the same time out of each other's folder,
        // and anything left under that name is deleted first.
        root = fs::temp_directory_path() / ("mowfield-tmp-" + std::to_string(::getpid()));
        fs::remove_all(root);
        if (const char* old = std::getenv("XDG_DATA_HOME")) saved = old;
        ::setenv("XDG_DATA_HOME", root.c_str(), 1);
    }
    ~PushNormalsFile() override {
        if (saved)
            ::setenv("XDG_DATA_HOME", saved->c_str(), 1);
        else
            ::unsetenv("XDG_DATA_HOME");
        fs::remove_all(root);
    }
    fs::path root;
    // Empty means the variable was not set at all, in which case the destructor unsets it instead
    // of leaving an empty value behind.
    std::optional<std::string> saved;
};

TEST_F(PushNormalsFile, WritesTheImageAsTgaReplacingAnOldFile) {
    const fs::path file = root / "mowfield" / "Textures" / "grassPushNormals.tga";
    // Checked before anything is written, so a wrong path stops the test before it overwrites a
    // file elsewhere.
    ASSERT_EQ(TMP::OutputPath(), file);
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "an old file";

    Scene scene;
    // No frame is run: adding the component must already write the file.
    scene.CreateObject("Tools")->AddComponent<TMP>();

    int w = 0, h = 0, channels = 0;
    // The flip setting is global to stb_image, so it is put back right after loading to leave
    // other loads unaffected.
    stbi_set_flip_vertically_on_load(1);  // bottom row first, as the engine keeps pixels
    unsigned char* pixels = stbi_load(file.c_str(), &w, &h, &channels, 4);
    stbi_set_flip_vertically_on_load(0);
    ASSERT_NE(pixels, nullptr) << stbi_failure_reason();
    EXPECT_EQ(w, 512);
    EXPECT_EQ(h, 512);
    auto at = [&](int x, int y) {
        const unsigned char* p = pixels + (static_cast<size_t>(y) * 512 + x) * 4;
        return std::array<int, 4>{p[0], p[1], p[2], p[3]};
    };
    // A channel of 0.5 is 127.5 in 8 bits and rounds up to 128.
    EXPECT_EQ(at(255, 255), (std::array<int, 4>{128, 0, 128, 255}));
    EXPECT_EQ(at(511, 255), (std::array<int, 4>{255, 0, 128, 255}));
    // Full blue in the last row confirms that y grows upwards in the file as well; a flipped image
    // would hold 0 here.
    EXPECT_EQ(at(255, 511), (std::array<int, 4>{128, 0, 255, 255}));
    stbi_image_free(pixels);
}

}  // namespace
}  // namespace mf
