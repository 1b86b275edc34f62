/*
 * Turns a text and an optional value into one log line, written only when a log exists and takes
 * the level. Codes and numbers are first formatted into stack buffers, while an address is written
 * by the log itself.
 */
#include "engine/graphics/d2d/d2d_log.h"

#include <cinttypes>
#include <cstdio>

#include "engine/foundation/log.h"

namespace TQ::Graphics {

namespace {

Log::ILog* LogAt(int32_t level) {
  Log::ILog* log = Log::CLog::Instance();
  return log && log->IsLevel(level) ? log : nullptr;
}

void Write(int32_t level, const char* text, const char* tail) {
  if (Log::ILog* log = LogAt(level)) LogLine(log) << "TQ: " << text << tail << "\n";
}

}  // namespace

void LogD2D(int32_t level, const char* text) { Write(level, text, ""); }

void LogD2DCode(int32_t level, const char* text, int32_t code) {
  // Room for 0x, eight digits and the terminator, eleven characters in all: E_FAIL prints as
  // 0x80004005.
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "0x%08" PRIX32, static_cast<uint32_t>(code));
  Write(level, text, buffer);
}

void LogD2DNumber(int32_t level, const char* text, int64_t number) {
  char buffer[24];
  std::snprintf(buffer, sizeof buffer, "%" PRId64, number);
  Write(level, text, buffer);
}

void LogD2DAddress(int32_t level, const char* text, const void* address) {
  if (Log::ILog* log = LogAt(level)) {
    LogLine line(log);
    line << "TQ: " << text;
    log->WritePointer(address);
    line << "\n";
  }
}

}  // namespace TQ::Graphics
