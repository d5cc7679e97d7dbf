// Copies made before the GPU is there (the window still opening while the scene starts) wait for it.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/render/Graphics.h"

namespace mf {
namespace {

// A device that writes down what it is asked to draw.
class CopyLog : public GraphicsDevice {
public:
    struct Copy {
        const Texture* Source;
        const RenderTexture* Destination;
        const Material* With;
        int Pass;
        Vec2 Scale;
        Vec2 Offset;
        int SourceWidth;  // read at the copy: the source is still alive
    };
    std::vector<Copy> Copies;
    void Blit(Texture& source, RenderTexture& destination, Material* material, int pass, Vec2 scale,
              Vec2 offset) override {
        Copies.push_back({&source, &destination, material, pass, scale, offset, source.Width()});
    }
};

class HeldCopies : public ::testing::Test {
protected:
    void TearDown() override { Graphics::SetDevice(nullptr); }
};

TEST_F(HeldCopies, WaitForTheDeviceAndAreMadeInOrderWithWhatTheyRead) {
    auto source = std::make_shared<ImageTexture>(8, 8);
    auto shadow = std::make_shared<RenderTexture>(4, 4);
    auto blur = std::make_shared<Material>();
    const Texture* firstSource = source.get();
    const Material* material = blur.get();
    Graphics::HoldCopies();
    Graphics::Blit(*source, *shadow, {0.8f, 0.8f}, {0.1f, 0.1f});
    Graphics::Blit(*shadow, *shadow, *blur, 1);
    // The copy keeps what it reads and the material it draws with, even once their owners let go.
    source.reset();
    blur.reset();
    EXPECT_EQ(Graphics::HeldCopies(), 2u);
    EXPECT_EQ(shadow->DrawnOnGpu(), false);

    CopyLog device;
    Graphics::SetDevice(&device);
    ASSERT_EQ(device.Copies.size(), 2u);
    EXPECT_EQ(Graphics::HeldCopies(), 0u);
    const CopyLog::Copy& plain = device.Copies[0];
    EXPECT_EQ(plain.Source, firstSource);
    EXPECT_EQ(plain.SourceWidth, 8);
    EXPECT_EQ(plain.Destination, shadow.get());
    EXPECT_EQ(plain.With, nullptr);
    EXPECT_EQ(plain.Pass, -1);
    EXPECT_EQ(plain.Scale.x, 0.8f);
    EXPECT_EQ(plain.Offset.y, 0.1f);
    const CopyLog::Copy& pass = device.Copies[1];
    EXPECT_EQ(pass.Source, shadow.get());
    EXPECT_EQ(pass.With, material);
    EXPECT_EQ(pass.Pass, 1);

    // From now on copies go straight to the device.
    Graphics::Blit(*shadow, *shadow);
    EXPECT_EQ(device.Copies.size(), 3u);
    EXPECT_EQ(Graphics::HeldCopies(), 0u);
}

TEST_F(HeldCopies, AreNotKeptWhenNoDeviceIsToCome) {
    // A headless run: the plain copy is made on the CPU side, the material's pass skipped.
    auto source = std::make_shared<ImageTexture>(2, 2);
    source->SetPixel(0, 0, {1, 0, 0, 1});
    source->Apply();
    auto copy = std::make_shared<RenderTexture>(2, 2);
    auto material = std::make_shared<Material>();
    Graphics::Blit(*source, *copy);
    Graphics::Blit(*source, *copy, *material);
    EXPECT_EQ(Graphics::HeldCopies(), 0u);
    EXPECT_EQ(copy->GetPixel(0, 0).r, 1.0f);
}

}  // namespace
}  // namespace mf
