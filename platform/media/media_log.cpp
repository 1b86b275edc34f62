/*
 * Passes FFmpeg's log lines to a replaceable sink: the library callback is installed once, while
 * the sink is an atomic pointer that can change, or be null, as other threads log.
 */
#include "platform/media/media_log.h"

#include <atomic>
#include <cstdarg>
#include <cstring>
#include <mutex>

#include "platform/media/media_api.h"

namespace TQ::Platform {
namespace {

std::atomic<MediaLogSink> g_sink{nullptr};

void Forward(void* context, int level, const char* format, va_list args) {
  // FFmpeg's levels grow as severity falls, so this drops informational and debug lines before any
  // formatting is done.
  if (level > AV_LOG_WARNING) return;
  MediaLogSink sink = g_sink.load(std::memory_order_acquire);
  if (!sink) return;
  char line[1024];
  int prefix = 1;
  Media()->av_log_format_line2(context, level, format, args, line, sizeof line, &prefix);
  size_t length = std::strlen(line);
  while (length > 0 && (line[length - 1] == '\n' || line[length - 1] == '\r')) line[--length] = '\0';
  if (length > 0) sink(level <= AV_LOG_ERROR, line);
}

}  // namespace

void InitMediaLog() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (const MediaApi* media = Media()) media->av_log_set_callback(Forward);
  });
}

void SetMediaLogSink(MediaLogSink sink) {
  InitMediaLog();
  g_sink.store(sink, std::memory_order_release);
}

}  // namespace TQ::Platform
