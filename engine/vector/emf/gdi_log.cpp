/*
 * Writes one prefixed, newline-terminated log line per call. The logger is looked up on each call,
 * and a missing logger or a disabled level returns before any text is put together; the overloads
 * differ only in what follows the text.
 */
#include "engine/vector/emf/gdi_log.h"

#include "engine/foundation/log.h"

namespace TQ {
namespace PDF {

void GdiLog(int32_t level, const char* text) {
  Log::ILog* log = Log::CLog::Instance();
  if (!log || !log->IsLevel(level)) return;
  LogLine line(log);
  line << "TQ: " << text << "\n";
}

void GdiLog(int32_t level, const char* text, const char16_t* wide) {
  Log::ILog* log = Log::CLog::Instance();
  if (!log || !log->IsLevel(level)) return;
  LogLine line(log);
  line << "TQ: " << text << wide << "\n";
}

void GdiLog(int32_t level, const char* text, uint32_t number) {
  Log::ILog* log = Log::CLog::Instance();
  if (!log || !log->IsLevel(level)) return;
  LogLine line(log);
  line << "TQ: " << text << number << "\n";
}

}  // namespace PDF
}  // namespace TQ
