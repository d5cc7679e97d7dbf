#include "engine/sdk/vast/VideoDecoder.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "engine/render/Texture.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace mf {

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

// The file as FFmpeg reads it: a cursor over the bytes in memory.
struct MemoryReader {
    std::shared_ptr<const std::vector<uint8_t>> file;
    int64_t position = 0;

    static int Read(void* opaque, uint8_t* buf, int size) {
        auto* self = static_cast<MemoryReader*>(opaque);
        int64_t left = static_cast<int64_t>(self->file->size()) - self->position;
        if (left <= 0) return AVERROR_EOF;
        int n = static_cast<int>(std::min<int64_t>(left, size));
        std::memcpy(buf, self->file->data() + self->position, n);
        self->position += n;
        return n;
    }
    static int64_t Seek(void* opaque, int64_t offset, int whence) {
        auto* self = static_cast<MemoryReader*>(opaque);
        int64_t size = static_cast<int64_t>(self->file->size());
        if (whence == AVSEEK_SIZE) return size;
        int64_t base = 0;
        switch (whence & ~AVSEEK_FORCE) {
            case SEEK_SET: base = 0; break;
            case SEEK_CUR: base = self->position; break;
            case SEEK_END: base = size; break;
            default: return -1;
        }
        int64_t to = base + offset;
        if (to < 0 || to > size) return -1;
        self->position = to;
        return to;
    }
};

}  // namespace

struct VideoDecoder::Codec {
    MemoryReader reader;
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    AVCodecContext* context = nullptr;
    SwsContext* scaler = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int stream = -1;
    double timeBase = 0;
    double frameStep = 1.0 / 30.0;
    int64_t decoded = 0;

    ~Codec() {
        av_frame_free(&frame);
        av_packet_free(&packet);
        sws_freeContext(scaler);
        avcodec_free_context(&context);
        if (format) avformat_close_input(&format);
        if (io) {
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
    }
};

VideoDecoder::VideoDecoder() = default;

VideoDecoder::~VideoDecoder() { Stop(); }

bool VideoDecoder::Open(std::shared_ptr<const std::vector<uint8_t>> file, std::string& error) {
    // FFmpeg's own log goes to stderr from any thread; what went wrong reaches the game in `error`.
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_FATAL); });
    if (!file || file->empty()) {
        error = "empty media file";
        return false;
    }
    auto codec = std::make_unique<Codec>();
    codec->reader.file = std::move(file);
    auto* buffer = static_cast<unsigned char*>(av_malloc(IO_BUFFER_BYTES));
    codec->io = avio_alloc_context(buffer, IO_BUFFER_BYTES, 0, &codec->reader, &MemoryReader::Read, nullptr,
                                   &MemoryReader::Seek);
    if (!codec->io) {
        av_free(buffer);
        error = "out of memory";
        return false;
    }
    codec->format = avformat_alloc_context();
    codec->format->pb = codec->io;
    codec->format->flags |= AVFMT_FLAG_CUSTOM_IO;
    int rc = avformat_open_input(&codec->format, nullptr, nullptr, nullptr);
    if (rc < 0) {
        // avformat_open_input frees the context on failure.
        codec->format = nullptr;
        error = "not a media file: " + AvError(rc);
        return false;
    }
    std::string formatName = codec->format->iformat ? codec->format->iformat->name : "";
    if (formatName.find("mp4") == std::string::npos && formatName.find("webm") == std::string::npos) {
        error = "container " + formatName + " is neither MP4 nor WebM";
        return false;
    }
    rc = avformat_find_stream_info(codec->format, nullptr);
    if (rc < 0) {
        error = "unreadable media file: " + AvError(rc);
        return false;
    }
    const AVCodec* decoder = nullptr;
    codec->stream = av_find_best_stream(codec->format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (codec->stream < 0 || !decoder) {
        error = "no video stream";
        return false;
    }
    AVStream* stream = codec->format->streams[codec->stream];
    AVCodecID id = stream->codecpar->codec_id;
    if (id != AV_CODEC_ID_H264 && id != AV_CODEC_ID_VP8 && id != AV_CODEC_ID_VP9) {
        error = std::string("video codec ") + avcodec_get_name(id) + " is not H.264, VP8 or VP9";
        return false;
    }
    codec->context = avcodec_alloc_context3(decoder);
    if (!codec->context || avcodec_parameters_to_context(codec->context, stream->codecpar) < 0) {
        error = "cannot set up the video decoder";
        return false;
    }
    codec->context->thread_count = 1;
    rc = avcodec_open2(codec->context, decoder, nullptr);
    if (rc < 0) {
        error = "cannot open the video decoder: " + AvError(rc);
        return false;
    }
    int w = codec->context->width;
    int h = codec->context->height;
    if (w <= 0 || h <= 0 || w > MAX_DIMENSION || h > MAX_DIMENSION) {
        error = "video size " + std::to_string(w) + "x" + std::to_string(h) + " out of range";
        return false;
    }
    codec->timeBase = av_q2d(stream->time_base);
    AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
    if (rate.num > 0 && rate.den > 0) codec->frameStep = 1.0 / av_q2d(rate);
    codec->packet = av_packet_alloc();
    codec->frame = av_frame_alloc();
    if (!codec->packet || !codec->frame) {
        error = "out of memory";
        return false;
    }
    _width = w;
    _height = h;
    _codecName = avcodec_get_name(id);
    if (codec->format->duration > 0) _duration = codec->format->duration / static_cast<double>(AV_TIME_BASE);
    _slots.assign(SLOT_COUNT, Slot{});
    for (Slot& slot : _slots) slot.pixels.resize(static_cast<size_t>(w) * h * 4);
    _codec = std::move(codec);
    return true;
}

void VideoDecoder::Start() {
    if (!_codec || _worker.joinable()) return;
    _stop = false;
    _worker = std::thread([this] { Run(); });
}

void VideoDecoder::Stop() {
    {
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
        int rc = avcodec_receive_frame(c.context, c.frame);
        if (rc == AVERROR(EAGAIN)) {
            if (draining) break;
            rc = av_read_frame(c.format, c.packet);
            if (rc < 0) {
                avcodec_send_packet(c.context, nullptr);
                draining = true;
                continue;
            }
            if (c.packet->stream_index == c.stream) avcodec_send_packet(c.context, c.packet);
            av_packet_unref(c.packet);
            continue;
        }
        if (rc < 0) break;  // the end of the stream, or a broken one: show what was decoded
        double time = c.decoded * c.frameStep;
        if (c.frame->best_effort_timestamp != AV_NOPTS_VALUE) time = c.frame->best_effort_timestamp * c.timeBase;
        ++c.decoded;
        c.scaler =
            sws_getCachedContext(c.scaler, c.frame->width, c.frame->height, static_cast<AVPixelFormat>(c.frame->format),
                                 _width, _height, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!c.scaler) break;
        std::unique_lock lock(_mutex);
        _changed.wait(lock, [&] {
            return _stop || std::any_of(_slots.begin(), _slots.end(), [](const Slot& s) { return !s.full; });
        });
        if (_stop) return;
        Slot& slot = *std::find_if(_slots.begin(), _slots.end(), [](const Slot& s) { return !s.full; });
        lock.unlock();
        // The slot is free, so the main thread does not touch its pixels until it is marked full.
        uint8_t* dst[4] = {slot.pixels.data(), nullptr, nullptr, nullptr};
        int dstStride[4] = {_width * 4, 0, 0, 0};
        sws_scale(c.scaler, c.frame->data, c.frame->linesize, 0, c.frame->height, dst, dstStride);
        av_frame_unref(c.frame);
        lock.lock();
        slot.time = time;
        slot.full = true;
        lock.unlock();
        _changed.notify_all();
    }
    std::lock_guard lock(_mutex);
    _decodedAll = true;
    _changed.notify_all();
}

int VideoDecoder::ReadyIndex(double playhead) const {
    int best = -1;
    for (int i = 0; i < static_cast<int>(_slots.size()); ++i) {
        const Slot& s = _slots[i];
        if (s.full && s.time <= playhead + 1e-6 && (best < 0 || s.time > _slots[best].time)) best = i;
    }
    return best;
}

bool VideoDecoder::Present(double playhead, Texture2D& texture) {
    if (texture.Width() != _width || texture.Height() != _height) return false;
    std::unique_lock lock(_mutex);
    int best = ReadyIndex(playhead);
    if (best < 0) return false;
    // Frames older than the one shown are dropped, so a slow frame rate never backs the worker up.
    double time = _slots[best].time;
    for (Slot& s : _slots) {
        if (s.full && s.time < time) s.full = false;
    }
    Slot& slot = _slots[best];
    lock.unlock();
    // Textures keep the bottom row first.
    std::vector<uint8_t>& bytes = texture.MutableBytes();
    size_t row = static_cast<size_t>(_width) * 4;
    for (int y = 0; y < _height; ++y) {
        std::memcpy(bytes.data() + (_height - 1 - y) * row, slot.pixels.data() + y * row, row);
    }
    texture.Apply();
    ++_framesPresented;
    lock.lock();
    slot.full = false;
    lock.unlock();
    _changed.notify_all();
    return true;
}

bool VideoDecoder::Ended() {
    std::lock_guard lock(_mutex);
    return _decodedAll && std::none_of(_slots.begin(), _slots.end(), [](const Slot& s) { return s.full; });
}

bool VideoDecoder::WaitForFrame(double playhead, int timeoutMs) {
    std::unique_lock lock(_mutex);
    // Frames decode in order, so once one past the playhead is waiting (or no slot is free), every
    // frame due by then has been decoded.
    return _changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        if (_decodedAll) return true;
        bool allFull = true;
        for (const Slot& s : _slots) {
            if (s.full && s.time > playhead + 1e-6) return true;
            allFull = allFull && s.full;
        }
        return allFull;
    });
}

}  // namespace mf
