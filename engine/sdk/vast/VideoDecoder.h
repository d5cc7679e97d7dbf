// Video creatives: an MP4 (H.264) or WebM (VP8, VP9) file, on disk or in memory, decoded on a worker thread
// into a few RGBA frames, and handed to one streaming texture by the playback clock. Showing a frame
// copies it into the texture's pixels; nothing is allocated once decoding runs.
//
// The build picks the source: VideoDecoder.cpp on FFmpeg (the desktop), VideoDecoderBrowser.cpp on the
// browser's own video element, which decodes the file from memory, plays it by its own clock and
// reads the file's header after Open has returned (PollOpen). The private parts from the slots on
// are FFmpeg's worker's.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace mf {

enum class VideoOpenState { Opening, Ready, Failed };

class ImageTexture;
class MediaReader;  // where the decoder reads the file from

class VideoDecoder {
public:
    VideoDecoder();
    ~VideoDecoder();
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    // Opens the file and its first video stream. False, with `error` saying why, when it is not a
    // video the game can decode. May run on any thread; the decoder belongs to that thread until Start.
    bool Open(std::shared_ptr<const std::vector<uint8_t>> file, std::string& error);
    // The same from a file on disk, read as the decoder goes (the file must stay while the decoder lives).
    bool Open(const std::filesystem::path& file, std::string& error);

    // Whether the file opened: Opening until the decoder has read its header and first frame (the browser
    // does that after Open has returned), then Ready, or Failed with `error` saying why.
    VideoOpenState PollOpen(std::string& error);

    int Width() const { return _width; }
    int Height() const { return _height; }
    // Seconds, from the container; 0 when it does not say.
    double Duration() const { return _duration; }
    // "h264", "vp8", "vp9"
    const std::string& CodecName() const { return _codecName; }

    // Starts the worker that decodes ahead of the playback clock.
    void Start();
    // Stops the worker and waits for it. Safe to call more than once.
    void Stop();

    // Main thread, once a frame: copies the latest decoded frame at or before `playhead` seconds into
    // `texture` (which must be Width() x Height()) and returns true when the texture changed.
    bool Present(double playhead, ImageTexture& texture);
    // True once every frame of the file has been decoded and presented.
    bool Ended();
    // Where the showing stands, `frameSeconds` after it stood at `Seconds`. Frames decoded here follow
    // the frame clock; the browser's video element plays by its own, and this is its playhead (the
    // frame clock again once it has ended or failed, so a showing always comes to its end).
    float Clock(float seconds, float frameSeconds) const;
    // Frames decoded and handed to a texture so far.
    int FramesPresented() const { return _framesPresented; }
    // Waits (at most `timeoutMs`) until every frame due by `playhead` has been decoded. For tests
    // and screenshots, which must not race the worker.
    bool WaitForFrame(double playhead, int timeoutMs);

private:
    struct Codec;
    std::unique_ptr<Codec> _codec;
    int _width = 0;
    int _height = 0;
    double _duration = 0;
    std::string _codecName;
    int _framesPresented = 0;

    // FFmpeg's decoding, on a worker thread.
    struct Slot {
        std::vector<uint8_t> Pixels;  // top row first, as decoded
        double Time = 0;
        bool Full = false;
    };
    bool OpenReader(std::unique_ptr<MediaReader> reader, std::string& error);
    // The parts of OpenReader; false with `error` set when the media cannot be played.
    static bool OpenContainer(Codec& codec, std::string& error);
    static bool OpenVideoStream(Codec& codec, std::string& error);
    void Run();
    int ReadyIndex(double playhead) const;  // under _mutex

    std::mutex _mutex;
    std::condition_variable _changed;
    std::vector<Slot> _slots;
    bool _stop = false;
    bool _decodedAll = false;
    std::thread _worker;
};

}  // namespace mf
