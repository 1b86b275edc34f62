#pragma once
// The media libraries (formats, codecs, devices, scaling and resampling), loaded on first use:
// with their codec and device dependencies they are a large part of a program's start-up, which
// programs that never read, capture or record media should not pay. The media sources, capture
// and recording share the one loaded set.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavdevice/avdevice.h>
#include <libavformat/avformat.h>
#include <libavformat/avio.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libavutil/mathematics.h>
#include <libavutil/mem.h>
#include <libavutil/pixdesc.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace TQ::Platform {

// Every entry point the media code calls, with the library that exports it.
#define TQ_MEDIA_FUNCTIONS(X)                 \
  X(Util, av_audio_fifo_alloc)                \
  X(Util, av_audio_fifo_free)                 \
  X(Util, av_audio_fifo_read)                 \
  X(Util, av_audio_fifo_size)                 \
  X(Util, av_audio_fifo_write)                \
  X(Util, av_channel_layout_copy)             \
  X(Util, av_channel_layout_default)          \
  X(Util, av_channel_layout_uninit)           \
  X(Util, av_dict_free)                       \
  X(Util, av_dict_get)                        \
  X(Util, av_dict_set)                        \
  X(Util, av_dict_set_int)                    \
  X(Util, av_frame_alloc)                     \
  X(Util, av_frame_free)                      \
  X(Util, av_frame_get_buffer)                \
  X(Util, av_frame_make_writable)             \
  X(Util, av_frame_move_ref)                  \
  X(Util, av_frame_unref)                     \
  X(Util, av_free)                            \
  X(Util, av_freep)                           \
  X(Util, av_get_pix_fmt_name)                \
  X(Util, av_log)                             \
  X(Util, av_log_format_line2)                \
  X(Util, av_log_set_callback)                \
  X(Util, av_malloc)                          \
  X(Util, av_rescale_q)                       \
  X(Util, av_samples_alloc_array_and_samples) \
  X(Util, av_strdup)                          \
  X(Resample, swr_alloc_set_opts2)            \
  X(Resample, swr_convert)                    \
  X(Resample, swr_free)                       \
  X(Resample, swr_get_out_samples)            \
  X(Resample, swr_init)                       \
  X(Scale, sws_freeContext)                   \
  X(Scale, sws_getCachedContext)              \
  X(Scale, sws_scale)                         \
  X(Codec, av_packet_alloc)                   \
  X(Codec, av_packet_free)                    \
  X(Codec, av_packet_rescale_ts)              \
  X(Codec, av_packet_unref)                   \
  X(Codec, avcodec_alloc_context3)            \
  X(Codec, avcodec_find_decoder)              \
  X(Codec, avcodec_find_encoder_by_name)      \
  X(Codec, avcodec_flush_buffers)             \
  X(Codec, avcodec_free_context)              \
  X(Codec, avcodec_get_name)                  \
  X(Codec, avcodec_open2)                     \
  X(Codec, avcodec_parameters_from_context)   \
  X(Codec, avcodec_parameters_to_context)     \
  X(Codec, avcodec_receive_frame)             \
  X(Codec, avcodec_receive_packet)            \
  X(Codec, avcodec_send_frame)                \
  X(Codec, avcodec_send_packet)               \
  X(Format, av_find_best_stream)              \
  X(Format, av_find_input_format)             \
  X(Format, av_interleaved_write_frame)       \
  X(Format, av_read_frame)                    \
  X(Format, av_seek_frame)                    \
  X(Format, av_write_trailer)                 \
  X(Format, avformat_alloc_context)           \
  X(Format, avformat_alloc_output_context2)   \
  X(Format, avformat_close_input)             \
  X(Format, avformat_find_stream_info)        \
  X(Format, avformat_free_context)            \
  X(Format, avformat_new_stream)              \
  X(Format, avformat_open_input)              \
  X(Format, avformat_write_header)            \
  X(Format, avio_alloc_context)               \
  X(Format, avio_context_free)                \
  X(Format, avio_flush)                       \
  X(Device, av_input_audio_device_next)       \
  X(Device, av_input_video_device_next)       \
  X(Device, avdevice_free_list_devices)       \
  X(Device, avdevice_list_input_sources)      \
  X(Device, avdevice_register_all)

struct MediaApi {
#define TQ_MEDIA_POINTER(library, name) decltype(&::name) name;
  TQ_MEDIA_FUNCTIONS(TQ_MEDIA_POINTER)
#undef TQ_MEDIA_POINTER
};

// The libraries' entry points, loaded once (thread-safe); null when a library or one of its
// entry points cannot be found, and every media operation then fails as unsupported.
const MediaApi* Media();

}  // namespace TQ::Platform
