/*
 * Encodes a short synthetic clip with FFmpeg and returns the bytes of the finished file. Each
 * frame is painted in RGB from a colour rule that tests can call too, converted to YUV 4:2:0,
 * encoded, and muxed into a temporary file that is read back and deleted. Setup failures that are
 * checked leave a one-pass loop with `error` set, so success and failure share one cleanup and a
 * failure returns an empty vector.
 */
#include "TestVideo.h"

#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace mf::test {

void TestVideoColour(int index, int frames, uint8_t rgb[3]) {
    // Red climbs and green falls by the same amount over the clip: frame 5 of 10 gives 255 * 5 / 9
    // = 141, so the colour is 141, 114, 64. A single frame takes step 0, which avoids dividing by
    // zero. The index must stay below `frames` for the values to fit a byte.
    int step = frames > 1 ? 255 * index / (frames - 1) : 0;
    rgb[0] = static_cast<uint8_t>(step);
    rgb[1] = static_cast<uint8_t>(255 - step);
    rgb[2] = 64;
}

std::vector<uint8_t> MakeTestVideo(const TestVideoSpec& spec, std::string& error) {
    // This sets FFmpeg's log level for the whole process, not just for this call.
    av_log_set_level(AV_LOG_FATAL);
    const AVCodec* encoder = avcodec_find_encoder_by_name(spec.codec.c_str());
    if (!encoder) {
        error = "no encoder " + spec.codec;
        return {};
    }
    // Together with the process id this gives successive calls, and test processes running side by
    // side, different file names.
    static int counter = 0;
    std::filesystem::path path =
        std::filesystem::temp_directory_path() /
        ("mowfield_test_video_" + std::to_string(getpid()) + "_" + std::to_string(counter++) + "." + spec.container);
    AVFormatContext* format = nullptr;
    // On failure `format` stays null; the stream is then not created, and the check inside the
    // loop reports it.
    avformat_alloc_output_context2(&format, nullptr, spec.container.c_str(), path.c_str());
    AVCodecContext* ctx = avcodec_alloc_context3(encoder);
    AVStream* stream = format ? avformat_new_stream(format, nullptr) : nullptr;
    AVFrame* frame = av_frame_alloc();
    AVFrame* rgbFrame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    SwsContext* sws = nullptr;
    std::vector<uint8_t> out;
    auto writePackets = [&]() {
        // An encoder may hold frames back, so one frame sent can yield no packet or several; the
        // loop drains whatever is ready.
        while (avcodec_receive_packet(ctx, packet) == 0) {
            if (packet->duration <= 0) packet->duration = 1;
            // Writing the header may change the stream's time base. WebM counts milliseconds, so
            // tick 3 at 10 frames a second becomes 300.
            av_packet_rescale_ts(packet, ctx->time_base, stream->time_base);
            packet->stream_index = stream->index;
            av_interleaved_write_frame(format, packet);
        }
    };
    do {
        if (!format || !stream) {
            error = "no muxer for " + spec.container;
            break;
        }
        ctx->width = spec.width;
        ctx->height = spec.height;
        // One tick is one frame, which is why the frame index can serve as the timestamp below.
        ctx->time_base = AVRational{1, spec.fps};
        ctx->framerate = AVRational{spec.fps, 1};
        ctx->pix_fmt = AV_PIX_FMT_YUV420P;
        ctx->gop_size = spec.fps;
        ctx->bit_rate = 400000;
        ctx->thread_count = 1;
        if (spec.codec == "libx264") av_opt_set(ctx->priv_data, "preset", "ultrafast", 0);
        // A prefix test, so it matches both "libvpx" and "libvpx-vp9".
        if (spec.codec.rfind("libvpx", 0) == 0) {
            av_opt_set(ctx->priv_data, "deadline", "realtime", 0);
            av_opt_set_int(ctx->priv_data, "cpu-used", 8, 0);
        }
        // Containers such as MP4 keep the codec headers in the file header rather than in the
        // packets. The flag has to be set before the encoder is opened.
        if (format->oformat->flags & AVFMT_GLOBALHEADER) ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (avcodec_open2(ctx, encoder, nullptr) < 0) {
            error = "cannot open encoder " + spec.codec;
            break;
        }
        // Copied after opening, because the encoder fills in its header data only then.
        avcodec_parameters_from_context(stream->codecpar, ctx);
        stream->time_base = ctx->time_base;
        if (avio_open(&format->pb, path.c_str(), AVIO_FLAG_WRITE) < 0 || avformat_write_header(format, nullptr) < 0) {
            error = "cannot write " + path.string();
            break;
        }
        frame->format = ctx->pix_fmt;
        frame->width = spec.width;
        frame->height = spec.height;
        av_frame_get_buffer(frame, 0);
        rgbFrame->format = AV_PIX_FMT_RGB24;
        rgbFrame->width = spec.width;
        rgbFrame->height = spec.height;
        av_frame_get_buffer(rgbFrame, 0);
        sws = sws_getContext(spec.width, spec.height, AV_PIX_FMT_RGB24, spec.width, spec.height, AV_PIX_FMT_YUV420P,
                             SWS_BILINEAR, nullptr, nullptr, nullptr);
        for (int i = 0; i < spec.frames; ++i) {
            uint8_t rgb[3];
            TestVideoColour(i, spec.frames, rgb);
            for (int y = 0; y < spec.height; ++y) {
                // Rows may be padded, so the step from one to the next is linesize, not width * 3.
                uint8_t* row = rgbFrame->data[0] + y * rgbFrame->linesize[0];
                for (int x = 0; x < spec.width; ++x) {
                    bool left = x < spec.width / 2;
                    for (int k = 0; k < 3; ++k) row[x * 3 + k] = left ? rgb[k] : static_cast<uint8_t>(255 - rgb[k]);
                }
            }
            // The encoder may still hold a reference to the buffer sent last time; this gives the
            // frame its own buffer before it is overwritten.
            av_frame_make_writable(frame);
            sws_scale(sws, rgbFrame->data, rgbFrame->linesize, 0, spec.height, frame->data, frame->linesize);
            frame->pts = i;
            avcodec_send_frame(ctx, frame);
            writePackets();
        }
        // A null frame tells the encoder that the input has ended, so the frames it held back come
        // out and are written before the trailer.
        avcodec_send_frame(ctx, nullptr);
        writePackets();
        av_write_trailer(format);
        // Closing flushes the buffered output, so the file is complete when it is read back; it
        // also nulls the pointer, so the cleanup does not close it twice.
        avio_closep(&format->pb);
        std::ifstream in(path, std::ios::binary);
        out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } while (false);
    sws_freeContext(sws);
    av_packet_free(&packet);
    av_frame_free(&frame);
    av_frame_free(&rgbFrame);
    avcodec_free_context(&ctx);
    if (format) {
        // Still open only when the loop was left after the file had been opened.
        if (format->pb) avio_closep(&format->pb);
        avformat_free_context(format);
    }
    std::error_code ec;
    // The overload with an error code does not throw, and a file that was never created is no
    // error.
    std::filesystem::remove(path, ec);
    return out;
}

}  // namespace mf::test
