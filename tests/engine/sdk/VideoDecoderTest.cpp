#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "TestVideo.h"
#include "engine/render/Texture.h"
#include "engine/sdk/vast/VideoDecoder.h"
#include "tests/support/TempFolder.h"

namespace mf {
namespace {

// The colour at the texture's top-left quarter, which sits in the left half of every frame.
void LeftColour(const ImageTexture& texture, uint8_t rgb[3]) {
    int x = texture.Width() / 4;
    int y = texture.Height() * 3 / 4;  // bottom row first: this is near the top
    const uint8_t* p = texture.Bytes().data() + (static_cast<size_t>(y) * texture.Width() + x) * 4;
    for (int k = 0; k < 3; ++k) rgb[k] = p[k];
}

TEST(VideoDecoder, DecodesEachCodecFrameByFrameOnThePlaybackClock) {
    struct Case {
        const char* container;
        const char* codec;
        const char* decodedAs;
    };
    const Case cases[] = {{"webm", "libvpx", "vp8"}, {"webm", "libvpx-vp9", "vp9"}, {"mp4", "libx264", "h264"}};
    test::TempFolder folder("video");
    for (const Case& c : cases)
        for (bool fromDisk : {false, true}) {
            SCOPED_TRACE(fromDisk ? "from a file on disk" : "from memory");
            test::TestVideoSpec spec;
            spec.container = c.container;
            spec.codec = c.codec;
            std::string error;
            auto file = std::make_shared<std::vector<uint8_t>>(test::MakeTestVideo(spec, error));
            ASSERT_FALSE(file->empty()) << c.codec << ": " << error;
            const std::filesystem::path path = folder / (std::string(c.codec) + "." + c.container);
            std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file->data()), file->size());

            VideoDecoder decoder;
            ASSERT_TRUE(fromDisk ? decoder.Open(path, error) : decoder.Open(file, error)) << c.codec << ": " << error;
            EXPECT_EQ(decoder.CodecName(), c.decodedAs);
            EXPECT_EQ(decoder.Width(), spec.width);
            EXPECT_EQ(decoder.Height(), spec.height);
            EXPECT_NEAR(decoder.Duration(), 1.0, 0.15) << c.codec;
            ImageTexture texture(decoder.Width(), decoder.Height());
            decoder.Start();

            // Frame i is due at i / fps: step the clock a frame at a time and check the colour shown.
            for (int i = 0; i < spec.frames; ++i) {
                double playhead = static_cast<double>(i) / spec.fps;
                ASSERT_TRUE(decoder.WaitForFrame(playhead, 5000)) << c.codec;
                uint32_t version = texture.Version();
                ASSERT_TRUE(decoder.Present(playhead, texture)) << c.codec << " frame " << i;
                EXPECT_NE(texture.Version(), version);
                uint8_t want[3], got[3];
                test::TestVideoColour(i, spec.frames, want);
                LeftColour(texture, got);
                for (int k = 0; k < 3; ++k)
                    EXPECT_NEAR(got[k], want[k], 24) << c.codec << " frame " << i << " channel " << k;
            }
            EXPECT_EQ(decoder.FramesPresented(), spec.frames);
            ASSERT_TRUE(decoder.WaitForFrame(10.0, 5000));
            EXPECT_FALSE(decoder.Present(10.0, texture)) << "no frames past the last";
            EXPECT_TRUE(decoder.Ended());
            decoder.Stop();
        }
}

TEST(VideoDecoder, SkipsFramesWhenTheClockRunsAheadAndStopsMidway) {
    test::TestVideoSpec spec;
    spec.frames = 20;
    std::string error;
    auto file = std::make_shared<std::vector<uint8_t>>(test::MakeTestVideo(spec, error));
    ASSERT_FALSE(file->empty()) << error;
    VideoDecoder decoder;
    ASSERT_TRUE(decoder.Open(file, error)) << error;
    ImageTexture texture(decoder.Width(), decoder.Height());
    decoder.Start();
    // A clock a second ahead shows a late frame without showing each one before it.
    int presented = 0;
    for (int tries = 0; tries < 100 && presented < 2; ++tries) {
        decoder.WaitForFrame(1.0, 5000);
        if (decoder.Present(1.0, texture)) ++presented;
    }
    EXPECT_GE(presented, 1);
    EXPECT_LT(decoder.FramesPresented(), spec.frames);
    decoder.Stop();  // with frames still queued: the worker ends and nothing hangs
}

TEST(VideoDecoder, RefusesWhatIsNotAPlayableVideo) {
    std::string error;
    test::TestVideoSpec mpeg4;
    mpeg4.container = "mp4";
    mpeg4.codec = "mpeg4";
    std::vector<uint8_t> good = test::MakeTestVideo({}, error);
    ASSERT_FALSE(good.empty()) << error;
    std::vector<uint8_t> truncated(good.begin(), good.begin() + 40);
    const std::pair<const char*, std::vector<uint8_t>> cases[] = {
        {"empty", {}},
        {"text", std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}},
        {"png signature", std::vector<uint8_t>{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 0}},
        {"mpeg-4 part 2 in mp4", test::MakeTestVideo(mpeg4, error)},
        {"truncated webm", truncated},
    };
    for (const auto& [name, bytes] : cases) {
        VideoDecoder decoder;
        std::string why;
        EXPECT_FALSE(decoder.Open(std::make_shared<std::vector<uint8_t>>(bytes), why)) << name;
        EXPECT_FALSE(why.empty()) << name;
    }
}

}  // namespace
}  // namespace mf
