// Short test videos made at test time with FFmpeg's encoders, so no media file is committed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mf::test {

struct TestVideoSpec {
    std::string container = "webm";  // "webm" (VP8 or VP9) or "mp4" (H.264)
    std::string codec = "libvpx";    // "libvpx", "libvpx-vp9", "libx264"
    int width = 160;
    int height = 90;
    int fps = 10;
    int frames = 10;
};

// The colour of frame `index`'s left half; the right half is its complement. Frames differ clearly
// so a test can tell which one a texture shows.
void TestVideoColour(int index, int frames, uint8_t rgb[3]);

// The encoded file; empty when the encoder is missing. `error` says why.
std::vector<uint8_t> MakeTestVideo(const TestVideoSpec& spec, std::string& error);

}  // namespace mf::test
