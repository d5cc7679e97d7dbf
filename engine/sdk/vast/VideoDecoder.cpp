/*
 * Decodes a video's frames on a worker thread and copies the due one into a texture on the
 * caller's thread. A successful open leaves a Codec with the FFmpeg state and a few RGBA slots;
 * Start then launches Run, which fills free slots and sleeps while all are full. Present picks a
 * frame by playhead and frees slots, which wakes the worker. The mutex guards the slots' times and
 * Full flags, but pixels are copied outside it, because Full decides which thread may touch them.
 * Stop joins the worker before the FFmpeg state is freed.
 */
#include "engine/sdk/vast/VideoDecoder.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "engine/render/Texture.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace mf {

// The file as FFmpeg reads it: a cursor over the bytes in memory, or over a file on disk.
class MediaReader {
public:
    virtual ~MediaReader() = default;
    // Returns the number of bytes read, which may be fewer than asked for, or AVERROR_EOF when
    // there are none; FFmpeg does not take 0 as the end.
    virtual int Read(uint8_t* buf, int size) = 0;
    virtual int64_t Size() const = 0;
    virtual bool SeekTo(int64_t position) = 0;
    virtual int64_t Position() const = 0;

    static int ReadFor(void* opaque, uint8_t* buf, int size) {
        return static_cast<MediaReader*>(opaque)->Read(buf, size);
    }
    static int64_t SeekFor(void* opaque, int64_t offset, int whence) {
        auto* self = static_cast<MediaReader*>(opaque);
        const int64_t size = self->Size();
        // FFmpeg asks for the size through the seek callback; the cursor must not move for it.
        if (whence == AVSEEK_SIZE) return size;
        int64_t base = 0;
        // AVSEEK_FORCE is a flag that can be added to the origin, so it is masked off before the
        // comparison.
        switch (whence & ~AVSEEK_FORCE) {
            case SEEK_SET: base = 0; break;
            case SEEK_CUR: base = self->Position(); break;
            case SEEK_END: base = size; break;
            default: return -1;
        }
        const int64_t to = base + offset;
        // Seeking to exactly the end is allowed, and the next read then reports the end. In a
        // 1000-byte file, SEEK_END with -100 lands on 900, and with +1 it is refused.
        if (to < 0 || to > size || !self->SeekTo(to)) return -1;
        return to;
    }
};

namespace {

constexpr int SLOT_COUNT = 4;
constexpr int IO_BUFFER_BYTES = 32 * 1024;
// Bigger frames than this are not a phone-screen creative; refusing them bounds the frame memory.
constexpr int MAX_DIMENSION = 4096;

std::string AvError(int code) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, buf, sizeof buf);
    return buf;
}

// Shares ownership of the bytes, so they stay alive for the worker even if the caller lets go of
// them.
class MemoryReader : public MediaReader {
public:
    explicit MemoryReader(std::shared_ptr<const std::vector<uint8_t>> file) : _file(std::move(file)) {}
    int Read(uint8_t* buf, int size) override {
        const int64_t left = Size() - _position;
        if (left <= 0) return AVERROR_EOF;
        const int n = static_cast<int>(std::min<int64_t>(left, size));
        std::memcpy(buf, _file->data() + _position, n);
        _position += n;
        return n;
    }
    int64_t Size() const override { return static_cast<int64_t>(_file->size()); }
    bool SeekTo(int64_t position) override {
        _position = position;
        return true;
    }
    int64_t Position() const override { return _position; }

private:
    std::shared_ptr<const std::vector<uint8_t>> _file;
    int64_t _position = 0;
};

// Owns the open file and closes it. The position is counted here rather than asked of the file, so
// it must change with every read and seek.
class FileReader : public MediaReader {
public:
    explicit FileReader(std::FILE* file, int64_t size) : _file(file), _size(size) {}
    ~FileReader() override { std::fclose(_file); }
    int Read(uint8_t* buf, int size) override {
        const size_t n = std::fread(buf, 1, static_cast<size_t>(size), _file);
        if (n == 0) return AVERROR_EOF;
        _position += static_cast<int64_t>(n);
        return static_cast<int>(n);
    }
    int64_t Size() const override { return _size; }
    bool SeekTo(int64_t position) override {
        if (fseeko(_file, static_cast<off_t>(position), SEEK_SET) != 0) return false;
        _position = position;
        return true;
    }
    int64_t Position() const override { return _position; }

private:
    std::FILE* _file;
    int64_t _size;
    int64_t _position = 0;
};

}  // namespace

struct VideoDecoder::Codec {
    std::unique_ptr<MediaReader> Reader;
    AVIOContext* Io = nullptr;
    AVFormatContext* Format = nullptr;
    AVCodecContext* Context = nullptr;
    SwsContext* Scaler = nullptr;
    AVPacket* Packet = nullptr;
    AVFrame* Frame = nullptr;
    int Stream = -1;
    double TimeBase = 0;
    double FrameStep = 1.0 / 30.0;
    int64_t Decoded = 0;

    // The order matters. The format context reads through Io, so it is closed first, and with
    // custom I/O it leaves Io to be freed here. The buffer is taken from Io because FFmpeg may
    // have replaced the one first allocated. Reader, a member, goes last, after this body has run.
    ~Codec() {
        av_frame_free(&Frame);
        av_packet_free(&Packet);
        sws_freeContext(Scaler);
        avcodec_free_context(&Context);
        if (Format) avformat_close_input(&Format);
        if (Io) {
            av_freep(&Io->buffer);
            avio_context_free(&Io);
        }
    }
};

VideoDecoder::VideoDecoder() = default;

// The worker uses the Codec and the slots, so it has to be joined before the members are
// destroyed.
VideoDecoder::~VideoDecoder() { Stop(); }

bool VideoDecoder::Open(std::shared_ptr<const std::vector<uint8_t>> file, std::string& error) {
    if (!file || file->empty()) {
        error = "empty media file";
        return false;
    }
    return OpenReader(std::make_unique<MemoryReader>(std::move(file)), error);
}

bool VideoDecoder::Open(const std::filesystem::path& file, std::string& error) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    if (ec || size == 0) {
        error = ec ? "cannot read " + file.string() : "empty media file";
        return false;
    }
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) {
        error = "cannot open " + file.string();
        return false;
    }
    return OpenReader(std::make_unique<FileReader>(f, static_cast<int64_t>(size)), error);
}

// The reader's bytes as an MP4 or WebM container, its streams found.
bool VideoDecoder::OpenContainer(Codec& codec, std::string& error) {
    auto* buffer = static_cast<unsigned char*>(av_malloc(IO_BUFFER_BYTES));
    codec.Io = avio_alloc_context(buffer, IO_BUFFER_BYTES, 0, codec.Reader.get(), &MediaReader::ReadFor, nullptr,
                                  &MediaReader::SeekFor);
    // Without an Io nothing owns the buffer yet, so ~Codec would not free it.
    if (!codec.Io) {
        av_free(buffer);
        error = "out of memory";
        return false;
    }
    codec.Format = avformat_alloc_context();
    codec.Format->pb = codec.Io;
    codec.Format->flags |= AVFMT_FLAG_CUSTOM_IO;
    int rc = avformat_open_input(&codec.Format, nullptr, nullptr, nullptr);
    if (rc < 0) {
        // avformat_open_input frees the context on failure.
        codec.Format = nullptr;
        error = "not a media file: " + AvError(rc);
        return false;
    }
    std::string formatName = codec.Format->iformat ? codec.Format->iformat->name : "";
    // FFmpeg names a demuxer by a list such as "mov,mp4,m4a,3gp,3g2,mj2" or "matroska,webm", hence
    // the search within the name. Other members of the same family pass too.
    if (formatName.find("mp4") == std::string::npos && formatName.find("webm") == std::string::npos) {
        error = "container " + formatName + " is neither MP4 nor WebM";
        return false;
    }
    rc = avformat_find_stream_info(codec.Format, nullptr);
    if (rc < 0) {
        error = "unreadable media file: " + AvError(rc);
        return false;
    }
    return true;
}

// The container's best video stream, if it is H.264, VP8 or VP9, with its decoder open.
bool VideoDecoder::OpenVideoStream(Codec& codec, std::string& error) {
    const AVCodec* decoder = nullptr;
    codec.Stream = av_find_best_stream(codec.Format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (codec.Stream < 0 || !decoder) {
        error = "no video stream";
        return false;
    }
    AVStream* stream = codec.Format->streams[codec.Stream];
    AVCodecID id = stream->codecpar->codec_id;
    if (id != AV_CODEC_ID_H264 && id != AV_CODEC_ID_VP8 && id != AV_CODEC_ID_VP9) {
        error = std::string("video codec ") + avcodec_get_name(id) + " is not H.264, VP8 or VP9";
        return false;
    }
    codec.Context = avcodec_alloc_context3(decoder);
    if (!codec.Context || avcodec_parameters_to_context(codec.Context, stream->codecpar) < 0) {
        error = "cannot set up the video decoder";
        return false;
    }
    // Decoding stays on the thread that asks for it, with no further threads of the codec's own.
    codec.Context->thread_count = 1;
    int rc = avcodec_open2(codec.Context, decoder, nullptr);
    if (rc < 0) {
        error = "cannot open the video decoder: " + AvError(rc);
        return false;
    }
    return true;
}

bool VideoDecoder::OpenReader(std::unique_ptr<MediaReader> reader, std::string& error) {
    // FFmpeg's own log goes to stderr from any thread; what went wrong reaches the game in `error`.
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_FATAL); });
    // Everything is built in a local Codec and moved into _codec at the very end. A failed open
    // frees it on return, and PollOpen and Start can take a set _codec to mean that opening is
    // complete.
    auto codec = std::make_unique<Codec>();
    codec->Reader = std::move(reader);
    if (!OpenContainer(*codec, error) || !OpenVideoStream(*codec, error)) return false;
    int w = codec->Context->width;
    int h = codec->Context->height;
    if (w <= 0 || h <= 0 || w > MAX_DIMENSION || h > MAX_DIMENSION) {
        error = "video size " + std::to_string(w) + "x" + std::to_string(h) + " out of range";
        return false;
    }
    AVStream* stream = codec->Format->streams[codec->Stream];
    codec->TimeBase = av_q2d(stream->time_base);
    // The average rate is preferred, then the stream's base rate. A rate of 30000/1001 gives a
    // step of about 0.0334 s; without either, the default of 1/30 s stays.
    AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
    if (rate.num > 0 && rate.den > 0) codec->FrameStep = 1.0 / av_q2d(rate);
    codec->Packet = av_packet_alloc();
    codec->Frame = av_frame_alloc();
    if (!codec->Packet || !codec->Frame) {
        error = "out of memory";
        return false;
    }
    _width = w;
    _height = h;
    _codecName = avcodec_get_name(stream->codecpar->codec_id);
    // The container counts in units of AV_TIME_BASE, a millionth of a second: 15000000 is 15 s. An
    // unknown duration is not positive and leaves _duration alone.
    if (codec->Format->duration > 0) _duration = codec->Format->duration / static_cast<double>(AV_TIME_BASE);
    _slots.assign(SLOT_COUNT, Slot{});
    // Four bytes per pixel: a 1280x720 slot takes 3686400 bytes, about 14.7 MB for all four. Run
    // writes into these buffers without resizing them.
    for (Slot& slot : _slots) slot.Pixels.resize(static_cast<size_t>(w) * h * 4);
    _codec = std::move(codec);
    return true;
}

VideoOpenState VideoDecoder::PollOpen(std::string& error) {
    if (_codec) return VideoOpenState::Ready;
    error = "not open";
    return VideoOpenState::Failed;
}

float VideoDecoder::Clock(float seconds, float frameSeconds) const { return seconds + frameSeconds; }

void VideoDecoder::Start() {
    // A second call while the worker exists does nothing; assigning over a joinable std::thread
    // would end the program.
    if (!_codec || _worker.joinable()) return;
    _stop = false;
    _worker = std::thread([this] { Run(); });
}

void VideoDecoder::Stop() {
    {
        // The flag is set under the mutex so that the worker cannot miss the wake-up between
        // testing its condition and going to sleep.
        std::lock_guard lock(_mutex);
        _stop = true;
    }
    _changed.notify_all();
    if (_worker.joinable()) _worker.join();
}

void VideoDecoder::Run() {
    Codec& c = *_codec;
    bool draining = false;
    while (true) {
        int rc = avcodec_receive_frame(c.Context, c.Frame);
        if (rc == AVERROR(EAGAIN)) {
            // Once draining, there are no packets left to feed, so asking for more input can only
            // mean the end.
            if (draining) break;
            rc = av_read_frame(c.Format, c.Packet);
            if (rc < 0) {
                // A null packet tells the decoder that no more input follows, so it hands out the
                // frames it was still holding back. A read error is treated like the end of the
                // file.
                avcodec_send_packet(c.Context, nullptr);
                draining = true;
                continue;
            }
            // Packets of other streams, such as sound, are dropped. The decoder keeps its own
            // reference to what it was sent, so the packet is released either way.
            if (c.Packet->stream_index == c.Stream) avcodec_send_packet(c.Context, c.Packet);
            av_packet_unref(c.Packet);
            continue;
        }
        if (rc < 0) break;  // the end of the stream, or a broken one: show what was decoded
        // A frame without a timestamp is timed by its number: at 25 frames a second, frame 50 is
        // due at 2 s.
        double time = c.Decoded * c.FrameStep;
        if (c.Frame->best_effort_timestamp != AV_NOPTS_VALUE) time = c.Frame->best_effort_timestamp * c.TimeBase;
        ++c.Decoded;
        // The context is reused until the frame's size or format changes. A stream that changes
        // size midway is still scaled to the size it was opened with, so it fits the slots and the
        // texture.
        c.Scaler =
            sws_getCachedContext(c.Scaler, c.Frame->width, c.Frame->height, static_cast<AVPixelFormat>(c.Frame->format),
                                 _width, _height, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!c.Scaler) break;
        std::unique_lock lock(_mutex);
        _changed.wait(lock, [&] {
            return _stop || std::any_of(_slots.begin(), _slots.end(), [](const Slot& s) { return !s.Full; });
        });
        // Leaves _decodedAll unset, since a stopped worker has not reached the end.
        if (_stop) return;
        Slot& slot = *std::find_if(_slots.begin(), _slots.end(), [](const Slot& s) { return !s.Full; });
        lock.unlock();
        // The slot is free, so the main thread does not touch its pixels until it is marked full.
        uint8_t* dst[4] = {slot.Pixels.data(), nullptr, nullptr, nullptr};
        int dstStride[4] = {_width * 4, 0, 0, 0};
        sws_scale(c.Scaler, c.Frame->data, c.Frame->linesize, 0, c.Frame->height, dst, dstStride);
        av_frame_unref(c.Frame);
        lock.lock();
        slot.Time = time;
        slot.Full = true;
        lock.unlock();
        _changed.notify_all();
    }
    std::lock_guard lock(_mutex);
    // The end of the stream, a decoding error and a missing scaler all come here, so whoever waits
    // is released in each case.
    _decodedAll = true;
    _changed.notify_all();
}

int VideoDecoder::ReadyIndex(double playhead) const {
    int best = -1;
    for (int i = 0; i < static_cast<int>(_slots.size()); ++i) {
        const Slot& s = _slots[i];
        // Takes the latest frame already due, with a microsecond of slack for rounding. With
        // frames at 0.96, 1.00 and 1.04 and the playhead at 1.00, it picks 1.00. The caller must
        // hold the mutex.
        if (s.Full && s.Time <= playhead + 1e-6 && (best < 0 || s.Time > _slots[best].Time)) best = i;
    }
    return best;
}

bool VideoDecoder::Present(double playhead, ImageTexture& texture) {
    // The copy below writes whole rows of the video's size, so the texture must match it exactly.
    if (texture.Width() != _width || texture.Height() != _height) return false;
    std::unique_lock lock(_mutex);
    int best = ReadyIndex(playhead);
    if (best < 0) return false;
    // Frames older than the one shown are dropped, so a slow frame rate never backs the worker up.
    double time = _slots[best].Time;
    for (Slot& s : _slots) {
        if (s.Full && s.Time < time) s.Full = false;
    }
    Slot& slot = _slots[best];
    // The slot stays marked full during the copy, which keeps the worker from writing into it
    // while the mutex is free.
    lock.unlock();
    // Textures keep the bottom row first.
    std::vector<uint8_t>& bytes = texture.MutableBytes();
    size_t row = static_cast<size_t>(_width) * 4;
    for (int y = 0; y < _height; ++y) {
        std::memcpy(bytes.data() + (_height - 1 - y) * row, slot.Pixels.data() + y * row, row);
    }
    texture.Apply();
    ++_framesPresented;
    lock.lock();
    slot.Full = false;
    lock.unlock();
    _changed.notify_all();
    return true;
}

bool VideoDecoder::Ended() {
    std::lock_guard lock(_mutex);
    // Frames still waiting hold this back, so the last one can be shown before the video counts as
    // over.
    return _decodedAll && std::none_of(_slots.begin(), _slots.end(), [](const Slot& s) { return s.Full; });
}

bool VideoDecoder::WaitForFrame(double playhead, int timeoutMs) {
    std::unique_lock lock(_mutex);
    // Frames decode in order, so once one past the playhead is waiting (or no slot is free), every
    // frame due by then has been decoded.
    return _changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        if (_decodedAll) return true;
        bool allFull = true;
        for (const Slot& s : _slots) {
            if (s.Full && s.Time > playhead + 1e-6) return true;
            allFull = allFull && s.Full;
        }
        // With no free slot the worker cannot go on until Present releases one, so waiting longer
        // would just use up the timeout. A true result means decoding has got far enough, not that
        // a frame is due; false means the time ran out.
        return allFull;
    });
}

}  // namespace mf
