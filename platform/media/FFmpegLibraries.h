// platform::media::FFmpegLibraries: FFmpeg's libraries (formats, codecs, utilities, scaling and
// resampling), opened on the first movie the process reads or writes instead of linked: with
// their own dependencies they are some sixty libraries whose loading and symbol binding every
// start of the process would pay before main.
// Reproduced: each FFmpeg function the movie classes call, found by name in the libraries of
//   the major versions these headers describe.
// Bad input: libraries or functions that cannot be found make load() answer false with one
//   line in the system log (once); the movie classes then fail as for an unreadable file.
// Thread safety: load() is safe from any thread; the functions are set once and never change.
// Tests: tests/platform/media/AssetWriterTest.cpp
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

// Every FFmpeg function the movie classes call.
#define SNAPORA_FFMPEG_FUNCTIONS(X) \
    X(av_audio_fifo_alloc) \
    X(av_audio_fifo_free) \
    X(av_audio_fifo_read) \
    X(av_audio_fifo_size) \
    X(av_audio_fifo_write) \
    X(av_channel_layout_copy) \
    X(av_channel_layout_default) \
    X(av_dict_free) \
    X(av_dict_set) \
    X(av_dict_set_int) \
    X(av_frame_alloc) \
    X(av_frame_free) \
    X(av_frame_get_buffer) \
    X(av_frame_unref) \
    X(av_interleaved_write_frame) \
    X(av_log_set_level) \
    X(av_mallocz) \
    X(av_new_packet) \
    X(av_opt_set) \
    X(av_packet_alloc) \
    X(av_packet_clone) \
    X(av_packet_free) \
    X(av_packet_rescale_ts) \
    X(av_packet_unref) \
    X(av_read_frame) \
    X(av_rescale_q) \
    X(av_strerror) \
    X(av_write_trailer) \
    X(avcodec_alloc_context3) \
    X(avcodec_find_decoder) \
    X(avcodec_find_encoder) \
    X(avcodec_find_encoder_by_name) \
    X(avcodec_free_context) \
    X(avcodec_open2) \
    X(avcodec_parameters_from_context) \
    X(avcodec_parameters_to_context) \
    X(avcodec_receive_frame) \
    X(avcodec_receive_packet) \
    X(avcodec_send_frame) \
    X(avcodec_send_packet) \
    X(avformat_alloc_output_context2) \
    X(avformat_close_input) \
    X(avformat_find_stream_info) \
    X(avformat_free_context) \
    X(avformat_new_stream) \
    X(avformat_open_input) \
    X(avformat_write_header) \
    X(avio_closep) \
    X(avio_open) \
    X(swr_alloc_set_opts2) \
    X(swr_convert) \
    X(swr_free) \
    X(swr_get_out_samples) \
    X(swr_init) \
    X(sws_freeContext) \
    X(sws_getCachedContext) \
    X(sws_getCoefficients) \
    X(sws_scale) \
    X(sws_setColorspaceDetails)

namespace platform::media {

class FFmpegLibraries {
public:
    // Opens the libraries once; false (one log line) when a library or a function is missing.
    static bool load();
    // The functions; only after load() answered true (a call before it ends the process with a
    // log line, as a missing library once kept it from starting).
    static const FFmpegLibraries& functions();

#define SNAPORA_FFMPEG_POINTER(name) decltype(&::name) name = nullptr;
    SNAPORA_FFMPEG_FUNCTIONS(SNAPORA_FFMPEG_POINTER)
#undef SNAPORA_FFMPEG_POINTER
};

// The movie classes' short way to the functions: ff().avformat_open_input(...).
inline const FFmpegLibraries& ff() { return FFmpegLibraries::functions(); }

}  // namespace platform::media
