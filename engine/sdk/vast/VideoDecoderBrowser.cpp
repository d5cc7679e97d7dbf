// Video creatives in the browser: the page's own <video> element decodes the file (H.264 in MP4,
// VP8 and VP9 in WebM), muted and inline, from a Blob of the bytes in memory, and plays it by its own
// clock. The overlay's texture is fed from the element: when the picture has moved on, the texture
// is marked changed, and the renderer's upload draws the element into a 2D canvas of the video's size
// and hands the canvas to WebGL's texImage2D, turned so its rows run bottom first like every
// texture's. Measured in this Chromium on SwiftShader (main thread, a frame): 0.2 ms at 320 x 180 and
// at 1280 x 720; texImage2D straight from the element costs 0.5-0.7 ms and lost the WebGL context
// in most runs with a VP9 video; reading the canvas's pixels back into the texture's bytes costs
// 1.2 ms at 320 x 180 and 22-51 ms at 1280 x 720. The element and its Blob URL go with the decoder.
#include <emscripten.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "engine/render/Texture.h"
#include "engine/sdk/vast/VideoDecoder.h"

namespace mf {

namespace {

// clang-format off
// The page keeps each decoder's element in Module.mowfieldVideos, by a number the decoder holds.
EM_JS(int, VideoOpen, (const uint8_t* bytes, int size), {
    const videos = Module.mowfieldVideos || (Module.mowfieldVideos = { next: 1 });
    const id = videos.next++;
    const video = document.createElement("video");
    const entry = { video: video, url: URL.createObjectURL(new Blob([HEAPU8.subarray(bytes, bytes + size)])),
                    state: 0, error: "", shown: -1 };
    video.muted = true;
    video.defaultMuted = true;
    video.playsInline = true;
    video.setAttribute("playsinline", "");
    video.preload = "auto";
    // The first frame decoded says the browser can play the file.
    video.addEventListener("loadeddata", function() { if (entry.state === 0) entry.state = 1; });
    video.addEventListener("error", function() {
        entry.state = 2;
        entry.error = video.error ? (video.error.message || "media error " + video.error.code) : "cannot play";
    });
    video.src = entry.url;
    videos[id] = entry;
    return id;
});

// 0 opening, 1 playable, 2 failed.
EM_JS(int, VideoState, (int id), { return Module.mowfieldVideos[id].state; });

EM_JS(char*, VideoError, (int id), { return allocateUTF8(Module.mowfieldVideos[id].error); });

EM_JS(void, VideoSize, (int id, int* width, int* height, double* duration), {
    const video = Module.mowfieldVideos[id].video;
    HEAP32[width >> 2] = video.videoWidth;
    HEAP32[height >> 2] = video.videoHeight;
    HEAPF64[duration >> 3] = isFinite(video.duration) ? video.duration : 0;
});

EM_JS(void, VideoPlay, (int id), {
    const entry = Module.mowfieldVideos[id];
    entry.video.play().catch(function(e) {
        entry.state = 2;
        entry.error = "the browser does not play it: " + e;
    });
});

EM_JS(void, VideoPause, (int id), { Module.mowfieldVideos[id].video.pause(); });

// The element's playhead in seconds; -1 once it has ended, -2 when it failed.
EM_JS(double, VideoPlayhead, (int id), {
    const entry = Module.mowfieldVideos[id];
    if (entry.state === 2) return -2;
    return entry.video.ended ? -1 : entry.video.currentTime;
});

// True (once) when the element shows another picture than at the last call.
EM_JS(int, VideoMovedOn, (int id), {
    const entry = Module.mowfieldVideos[id];
    const video = entry.video;
    if (entry.state !== 1 || video.readyState < 2 || video.currentTime === entry.shown) return 0;
    entry.shown = video.currentTime;
    return 1;
});

// Uploads the element's picture into the bound texture, bottom row first: drawn into a 2D canvas of
// the video's size, which WebGL then takes.
EM_JS(void, VideoUploadBound, (int id), {
    const entry = Module.mowfieldVideos && Module.mowfieldVideos[id];
    if (!entry || entry.video.readyState < 2) return;
    const video = entry.video;
    if (!entry.canvas) {
        entry.canvas = document.createElement("canvas");
        entry.canvas.width = video.videoWidth;
        entry.canvas.height = video.videoHeight;
        // Kept in memory, not on the GPU: the picture goes to WebGL from there, as plain pixels.
        entry.context = entry.canvas.getContext("2d", { willReadFrequently: true });
    }
    entry.context.drawImage(video, 0, 0, entry.canvas.width, entry.canvas.height);
    const gl = GL.currentContext.GLctx;
    gl.pixelStorei(gl.UNPACK_FLIP_Y_WEBGL, true);
    gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, entry.canvas);
    gl.pixelStorei(gl.UNPACK_FLIP_Y_WEBGL, false);
});

EM_JS(void, VideoClose, (int id), {
    const entry = Module.mowfieldVideos[id];
    entry.video.pause();
    entry.video.removeAttribute("src");
    entry.video.load();
    URL.revokeObjectURL(entry.url);
    delete Module.mowfieldVideos[id];
});
// clang-format on

class ElementFeed : public TextureFeed {
public:
    explicit ElementFeed(int element) : _element(element) {}
    void UploadBound() const override { VideoUploadBound(_element); }

private:
    int _element;
};

}  // namespace

// The page's element, by its number, and the feed the overlay's texture takes its pictures from.
struct VideoDecoder::Codec {
    int Element = 0;
    bool Playing = false;
    std::shared_ptr<const ElementFeed> Feed;
    ~Codec() {
        if (Element) VideoClose(Element);
    }
};

VideoDecoder::VideoDecoder() = default;

VideoDecoder::~VideoDecoder() = default;

bool VideoDecoder::Open(std::shared_ptr<const std::vector<uint8_t>> file, std::string& error) {
    if (!file || file->empty()) {
        error = "empty media file";
        return false;
    }
    _codec = std::make_unique<Codec>();
    // The Blob holds its own copy: the bytes may go once it is made.
    _codec->Element = VideoOpen(file->data(), static_cast<int>(file->size()));
    _codec->Feed = std::make_shared<ElementFeed>(_codec->Element);
    return true;
}

bool VideoDecoder::Open(const std::filesystem::path& file, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot open " + file.string();
        return false;
    }
    auto bytes =
        std::make_shared<std::vector<uint8_t>>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return Open(std::move(bytes), error);
}

VideoOpenState VideoDecoder::PollOpen(std::string& error) {
    if (!_codec) {
        error = "not open";
        return VideoOpenState::Failed;
    }
    switch (VideoState(_codec->Element)) {
        case 0: return VideoOpenState::Opening;
        case 1: break;
        default: {
            char* text = VideoError(_codec->Element);
            error = text;
            free(text);
            return VideoOpenState::Failed;
        }
    }
    VideoSize(_codec->Element, &_width, &_height, &_duration);
    if (_width <= 0 || _height <= 0 || _width > 4096 || _height > 4096) {
        error = "video size " + std::to_string(_width) + "x" + std::to_string(_height) + " out of range";
        return VideoOpenState::Failed;
    }
    return VideoOpenState::Ready;
}

void VideoDecoder::Start() {
    if (!_codec || _codec->Playing) return;
    _codec->Playing = true;
    VideoPlay(_codec->Element);
}

void VideoDecoder::Stop() {
    if (!_codec || !_codec->Playing) return;
    _codec->Playing = false;
    VideoPause(_codec->Element);
}

bool VideoDecoder::Present(double, ImageTexture& texture) {
    if (!_codec || texture.Width() != _width || texture.Height() != _height) return false;
    if (texture.Feed() != _codec->Feed.get()) texture.SetFeed(_codec->Feed);
    if (!VideoMovedOn(_codec->Element)) return false;
    texture.Apply();
    ++_framesPresented;
    return true;
}

bool VideoDecoder::Ended() { return _codec && VideoPlayhead(_codec->Element) == -1; }

float VideoDecoder::Clock(float seconds, float frameSeconds) const {
    const double playhead = _codec ? VideoPlayhead(_codec->Element) : -2;
    // Ended or failed: the frame clock takes over, so the showing reaches its end whatever the file.
    if (playhead < 0) return seconds + frameSeconds;
    return std::max(seconds, static_cast<float>(playhead));
}

// Nothing to wait for: the element decodes in the page. True when it has a picture to show.
bool VideoDecoder::WaitForFrame(double, int) { return _codec && VideoState(_codec->Element) == 1; }

}  // namespace mf
