// The FFmpeg functions the video decoder calls, loaded on first use (see engine/core/LazyLibrary.h):
// a run that never plays a video creative never maps FFmpeg and the hundred libraries behind it.
// A call the decoder starts to make needs its line here; the linker names any that is missing.
#include "engine/core/LazyLibrary.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace {
// One handle for each FFmpeg library, named by the first argument of the import lines below. The
// file names come from macros set outside this code, so they must belong to the same FFmpeg
// release as the headers above: FFmpeg changes struct layouts between major versions.
mf::LazyLibrary avutil(MOWFIELD_SONAME_AVUTIL);
// Packets belong here, not to avutil, although their functions start with av_ like the frame
// functions. The prefix does not tell which library exports a name.
mf::LazyLibrary avcodec(MOWFIELD_SONAME_AVCODEC);
// Also exports av_read_frame, av_find_best_stream and the avio_ functions, the last of which let a
// caller supply its own read and seek callbacks in place of a file.
mf::LazyLibrary avformat(MOWFIELD_SONAME_AVFORMAT);
// Scales pictures and converts their pixel format.
mf::LazyLibrary swscale(MOWFIELD_SONAME_SWSCALE);
}  // namespace

// Each line gives the library, the return type, the function name, the typed parameters and the
// same parameters as bare names, in the same order. The last two stand in parentheses so that
// their commas do not split the macro's arguments; a function without parameters has (void) and
// (). The headers above already declare these C functions, so types must agree with them exactly.
// For the same reason av_freep takes a plain void*, though FFmpeg expects the address of the
// pointer there, which it sets to null.
MF_IMPORT(avutil, void, av_log_set_level, (int level), (level))
MF_IMPORT(avutil, void*, av_malloc, (size_t size), (size))
MF_IMPORT(avutil, void, av_free, (void* ptr), (ptr))
MF_IMPORT(avutil, void, av_freep, (void* ptr), (ptr))
MF_IMPORT(avutil, int, av_strerror, (int error, char* buffer, size_t size), (error, buffer, size))
MF_IMPORT(avutil, AVFrame*, av_frame_alloc, (void), ())
MF_IMPORT(avutil, void, av_frame_free, (AVFrame * *frame), (frame))
MF_IMPORT(avutil, void, av_frame_unref, (AVFrame * frame), (frame))

MF_IMPORT(avcodec, AVPacket*, av_packet_alloc, (void), ())
MF_IMPORT(avcodec, void, av_packet_free, (AVPacket * *packet), (packet))
MF_IMPORT(avcodec, void, av_packet_unref, (AVPacket * packet), (packet))
MF_IMPORT(avcodec, AVCodecContext*, avcodec_alloc_context3, (const AVCodec* codec), (codec))
MF_IMPORT(avcodec, void, avcodec_free_context, (AVCodecContext * *context), (context))
MF_IMPORT(avcodec, const char*, avcodec_get_name, (enum AVCodecID id), (id))
MF_IMPORT(avcodec, int, avcodec_open2, (AVCodecContext * context, const AVCodec* codec, AVDictionary** options),
          (context, codec, options))
MF_IMPORT(avcodec, int, avcodec_parameters_to_context, (AVCodecContext * context, const AVCodecParameters* parameters),
          (context, parameters))
MF_IMPORT(avcodec, int, avcodec_send_packet, (AVCodecContext * context, const AVPacket* packet), (context, packet))
MF_IMPORT(avcodec, int, avcodec_receive_frame, (AVCodecContext * context, AVFrame* frame), (context, frame))

MF_IMPORT(avformat, AVFormatContext*, avformat_alloc_context, (void), ())
MF_IMPORT(avformat, int, avformat_open_input,
          (AVFormatContext * *context, const char* url, const AVInputFormat* format, AVDictionary** options),
          (context, url, format, options))
MF_IMPORT(avformat, int, avformat_find_stream_info, (AVFormatContext * context, AVDictionary** options),
          (context, options))
MF_IMPORT(avformat, void, avformat_close_input, (AVFormatContext * *context), (context))
MF_IMPORT(avformat, int, av_find_best_stream,
          (AVFormatContext * context, enum AVMediaType type, int wanted, int related, const AVCodec** decoder,
           int flags),
          (context, type, wanted, related, decoder, flags))
MF_IMPORT(avformat, int, av_read_frame, (AVFormatContext * context, AVPacket* packet), (context, packet))
MF_IMPORT(avformat, AVIOContext*, avio_alloc_context,
          (unsigned char* buffer, int size, int writable, void* opaque,
           int (*read)(void* opaque, uint8_t* buffer, int size), int (*write)(void* opaque, uint8_t* buffer, int size),
           int64_t (*seek)(void* opaque, int64_t offset, int whence)),
          (buffer, size, writable, opaque, read, write, seek))
MF_IMPORT(avformat, void, avio_context_free, (AVIOContext * *context), (context))

MF_IMPORT(swscale, struct SwsContext*, sws_getCachedContext,
          (struct SwsContext * context, int sourceWidth, int sourceHeight, enum AVPixelFormat sourceFormat, int width,
           int height, enum AVPixelFormat format, int flags, SwsFilter* sourceFilter, SwsFilter* filter,
           const double* parameters),
          (context, sourceWidth, sourceHeight, sourceFormat, width, height, format, flags, sourceFilter, filter,
           parameters))
MF_IMPORT(swscale, int, sws_scale,
          (struct SwsContext * context, const uint8_t* const source[], const int sourceStride[], int sliceY,
           int sliceHeight, uint8_t* const destination[], const int destinationStride[]),
          (context, source, sourceStride, sliceY, sliceHeight, destination, destinationStride))
MF_IMPORT(swscale, void, sws_freeContext, (struct SwsContext * context), (context))
