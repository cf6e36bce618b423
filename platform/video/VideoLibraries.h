#pragma once
// Internal to the video player: the decoding libraries (FFmpeg's libavformat, libavcodec, libavutil,
// libswscale, and libyuv), loaded by soname when the first clip is opened rather than linked into the
// program, so that a game without videos neither loads nor pays for them. The entry points keep the
// types of the libraries' own declarations; the sonames are the ones of the headers built against.
//
// Loading happens once per process and is thread-safe; the libraries stay loaded to the end.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
#include <libswscale/swscale.h>
}
#include <libyuv/convert_argb.h>

#include <string>
#include <vector>

#define VY_VIDEO_FUNCTIONS(X)                                                                                          \
    X(avformat, avformat_alloc_context)                                                                                \
    X(avformat, avformat_open_input)                                                                                   \
    X(avformat, avformat_find_stream_info)                                                                             \
    X(avformat, av_find_best_stream)                                                                                   \
    X(avformat, avformat_close_input)                                                                                  \
    X(avformat, avio_alloc_context)                                                                                    \
    X(avformat, avio_context_free)                                                                                     \
    X(avformat, av_read_frame)                                                                                         \
    X(avformat, av_seek_frame)                                                                                         \
    X(avformat, avformat_seek_file)                                                                                    \
    X(avcodec, avcodec_alloc_context3)                                                                                 \
    X(avcodec, avcodec_free_context)                                                                                   \
    X(avcodec, avcodec_parameters_to_context)                                                                          \
    X(avcodec, avcodec_open2)                                                                                          \
    X(avcodec, avcodec_send_packet)                                                                                    \
    X(avcodec, avcodec_receive_frame)                                                                                  \
    X(avcodec, avcodec_flush_buffers)                                                                                  \
    X(avcodec, av_packet_alloc)                                                                                        \
    X(avcodec, av_packet_free)                                                                                         \
    X(avcodec, av_packet_unref)                                                                                        \
    X(avutil, av_malloc)                                                                                               \
    X(avutil, av_free)                                                                                                 \
    X(avutil, av_freep)                                                                                                \
    X(avutil, av_strerror)                                                                                             \
    X(avutil, av_log_set_level)                                                                                        \
    X(avutil, av_frame_alloc)                                                                                          \
    X(avutil, av_frame_free)                                                                                           \
    X(avutil, av_frame_unref)                                                                                          \
    X(swscale, sws_getCachedContext)                                                                                   \
    X(swscale, sws_scale)                                                                                              \
    X(swscale, sws_freeContext)

#define VY_YUV_FUNCTIONS(X)                                                                                            \
    X(I420ToARGBMatrix)                                                                                                \
    X(I420ToRGB24Matrix) X(I422ToARGBMatrix) X(I422ToRGB24Matrix) X(I444ToARGBMatrix) X(I444ToRGB24Matrix)

#define VY_VIDEO_CONSTANTS(X)                                                                                          \
    X(kYvuF709Constants)                                                                                               \
    X(kYvuH709Constants) X(kYvuV2020Constants) X(kYvu2020Constants) X(kYvuJPEGConstants) X(kYvuI601Constants)

struct VideoLibraries {
    // The file names tried, one per library: avformat, avcodec, avutil, swscale, yuv.
    struct Names {
        std::string avformat, avcodec, avutil, swscale, yuv;
    };
    static Names defaultNames();

#define VY_VIDEO_DECLARE(library, name) decltype(&::name) name = nullptr;
    VY_VIDEO_FUNCTIONS(VY_VIDEO_DECLARE)
#undef VY_VIDEO_DECLARE
#define VY_YUV_DECLARE(name) decltype(&libyuv::name) name = nullptr;
    VY_YUV_FUNCTIONS(VY_YUV_DECLARE)
#undef VY_YUV_DECLARE
#define VY_VIDEO_DECLARE_CONSTANT(name) const libyuv::YuvConstants *name = nullptr;
    VY_VIDEO_CONSTANTS(VY_VIDEO_DECLARE_CONSTANT)
#undef VY_VIDEO_DECLARE_CONSTANT

    // The process's libraries, loaded with the default names at the first call; null with `error`
    // saying which library or entry point is missing (the same answer on every later call).
    static const VideoLibraries *get(std::string &error);

    // Test hook: the names get() loads, when it has not loaded yet (false once it has).
    static bool testUseNames(const Names &names);

    // Loads the libraries of `names` into `out`; false with `error` set when one of them or one of
    // their entry points cannot be had. What was opened stays open (the handles are not kept).
    static bool load(const Names &names, VideoLibraries &out, std::string &error);
};
