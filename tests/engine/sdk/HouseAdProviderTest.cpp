// The house network: it finds its cards in the ads folder, hands them out in turn with both
// orientations decoded, and reports a missing folder or a broken picture as a failed load.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <stb_image_write.h>

#include "engine/scene/Scene.h"
#include "engine/sdk/AdClient.h"
#include "engine/sdk/HouseAdProvider.h"

namespace mf {
namespace {

namespace fs = std::filesystem;

// Runs the task on the caller's thread before Post returns, so these tests need no waiting and see
// the result at once.
class NoWorker : public AdWorker {
public:
    void Post(std::function<void()> task) override { task(); }
};

class HouseAdProviderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep test runs that go side by side out of each
        // other's folders.
        root = fs::temp_directory_path() / ("house_ads_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what a run that ended without TearDown may have left under the same name.
        fs::remove_all(root);
        fs::create_directories(root / "ads");
    }
    void TearDown() override { fs::remove_all(root); }
    // A picture whose bottom-left pixel is red and the rest blue, so the row order shows.
    void WritePng(const std::string& name, int w, int h) {
        std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Four bytes a pixel, rows from the top. In an 8 x 4 picture the red pixel is x =
                // 0, y = 3, so it starts at byte 3 * 8 * 4 = 96.
                uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
                const bool corner = x == 0 && y == h - 1;  // the file's last row is the picture's bottom
                p[0] = corner ? 255 : 0;
                p[1] = 0;
                p[2] = corner ? 0 : 255;
                p[3] = 255;
            }
        // The row stride is w * 4 bytes, with no padding. A failed assertion here ends only this
        // helper, not the test that called it.
        ASSERT_TRUE(stbi_write_png((root / "ads" / name).c_str(), w, h, 4, px.data(), w * 4));
    }
    AdProviderSetup Setup() const {
        AdProviderSetup s;
        // The root goes in, not root/ads: the provider looks in the ads folder below it by itself.
        s.AssetsFolder = root;
        return s;
    }

    fs::path root;
    NoWorker worker;
};

TEST_F(HouseAdProviderTest, CardsComeInTurnWithBothOrientationsBottomRowFirst) {
    // Beta is written before alpha, while the cards are expected in name order, so the order of
    // creation must not matter.
    WritePng("beta_landscape.png", 8, 4);
    WritePng("beta_portrait.png", 4, 8);
    WritePng("alpha_landscape.png", 6, 3);
    // This holds real PNG data, so it is the file's name that keeps it from becoming a card.
    WritePng("notes.txt", 1, 1);
    HouseAdProvider house;
    AdError error;
    ASSERT_TRUE(house.Initialise(Setup(), worker, error));
    EXPECT_EQ(house.Cards(), (std::vector<std::string>{"alpha", "beta"}));

    // Two cards and three loads: the third starts again from the first card.
    const char* expected[] = {"alpha", "beta", "alpha"};
    for (const char* id : expected) {
        AdCreative c;
        AdLoadRequest r;
        r.Format = AdFormat::Rewarded;
        ASSERT_TRUE(house.Load(r, c, error)) << error.Message.View();
        EXPECT_EQ(c.Id, id);
        ASSERT_EQ(c.Frames.size(), 1u);
        // Alpha has no portrait file. Its list stays empty and the load still succeeds, so a
        // portrait picture is optional.
        EXPECT_EQ(c.PortraitFrames.size(), c.Id == "beta" ? 1u : 0u);
        const AdImage& img = c.Frames[0];
        // Beta gives 8 * 4 * 4 = 128 bytes and alpha 6 * 3 * 4 = 72.
        ASSERT_EQ(img.Rgba.size(), static_cast<size_t>(img.Width * img.Height * 4));
        // The PNG was written top row first, so red at the start of memory shows that the rows
        // were turned over on loading.
        EXPECT_EQ(img.Rgba[0], 255);  // first pixel in memory is the bottom-left one
        EXPECT_EQ(img.Rgba[2], 0);
        EXPECT_EQ(c.Reward.Amount, 1);
    }
}

TEST_F(HouseAdProviderTest, AMissingFolderOrABrokenPictureFailsTheLoadWithItsName) {
    {
        HouseAdProvider house;
        AdError error;
        AdProviderSetup s;
        s.AssetsFolder = root / "nowhere";
        EXPECT_FALSE(house.Initialise(s, worker, error));
        EXPECT_NE(std::string(error.Message.View()).find("nowhere"), std::string::npos);
        AdCreative c;
        // A load after a failed start must still give an orderly answer: no ad, with its own error
        // code.
        EXPECT_FALSE(house.Load({}, c, error));
        EXPECT_EQ(error.ErrorCode, AdError::NO_FILL);
    }
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the provider looks at the folder.
    std::ofstream(root / "ads" / "gamma_landscape.png") << "not a picture";
    HouseAdProvider house;
    AdError error;
    // Starting succeeds although the picture is broken, because its content only comes to light
    // when the card is loaded.
    ASSERT_TRUE(house.Initialise(Setup(), worker, error));
    AdCreative c;
    EXPECT_FALSE(house.Load({}, c, error));
    EXPECT_EQ(error.ErrorCode, AdError::BAD_CREATIVE);
    EXPECT_NE(std::string(error.Message.View()).find("gamma_landscape.png"), std::string::npos);
}

TEST_F(HouseAdProviderTest, TheClientStartsTheHouseNetworkByDefault) {
    WritePng("alpha_landscape.png", 6, 3);
    Scene scene;
    AdSettings settings;
    settings.AssetsFolder = root;
    // No provider object is passed, so the client picks one by the name in the settings, whose
    // default leads to the house network.
    AdClient& client = AdClient::Install(scene, settings);
    EXPECT_EQ(client.ProviderName(), "house");
    std::string provider;
    client.Initialised.Subscribe([&](const SdkConfiguration& c) { provider = c.ProviderName.View(); });
    client.Initialise();
    // Each request is followed by a wait for the background work and then a frame, before the test
    // reads the outcome.
    ASSERT_TRUE(client.WaitUntilIdle(10));
    scene.Frame().Run(0.02f);
    EXPECT_EQ(provider, "house");
    client.LoadRewardedAd("0123456789abcdef");
    ASSERT_TRUE(client.WaitUntilIdle(10));
    scene.Frame().Run(0.02f);
    EXPECT_TRUE(client.IsRewardedAdReady("0123456789abcdef"));

    AdSettings unknown;
    unknown.Provider = "nobody";
    // An unknown network name is refused by Install itself, before Initialise could be called.
    EXPECT_THROW(AdClient::Install(scene, unknown), std::runtime_error);
}

}  // namespace
}  // namespace mf
