// Writes one of the tests' videos to a file, for the browser suite's test ad server:
//   make_test_video OUT.webm|OUT.mp4 CODEC WIDTH HEIGHT FPS FRAMES
// CODEC is libvpx (VP8), libvpx-vp9 or libx264 (H.264). Exits 1, saying why, when it cannot.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/engine/sdk/TestVideo.h"

int main(int argc, char** argv) {
    if (argc != 7) {
        std::fprintf(stderr, "usage: %s OUT CODEC WIDTH HEIGHT FPS FRAMES\n", argv[0]);
        return 1;
    }
    const std::string out = argv[1];
    mf::test::TestVideoSpec spec;
    spec.container = out.size() > 4 && out.compare(out.size() - 4, 4, ".mp4") == 0 ? "mp4" : "webm";
    spec.codec = argv[2];
    spec.width = std::atoi(argv[3]);
    spec.height = std::atoi(argv[4]);
    spec.fps = std::atoi(argv[5]);
    spec.frames = std::atoi(argv[6]);
    if (spec.width <= 0 || spec.height <= 0 || spec.fps <= 0 || spec.frames <= 0) {
        std::fprintf(stderr, "make_test_video: WIDTH, HEIGHT, FPS and FRAMES must be positive whole numbers\n");
        return 1;
    }
    std::string error;
    const std::vector<uint8_t> video = mf::test::MakeTestVideo(spec, error);
    if (video.empty()) {
        std::fprintf(stderr, "make_test_video: %s\n", error.c_str());
        return 1;
    }
    std::ofstream file(out, std::ios::binary);
    file.write(reinterpret_cast<const char*>(video.data()), static_cast<std::streamsize>(video.size()));
    if (!file.flush()) {
        std::fprintf(stderr, "make_test_video: cannot write %s\n", out.c_str());
        return 1;
    }
    return 0;
}
