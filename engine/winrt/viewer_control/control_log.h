#pragma once
// Log lines of the viewer control and its surfaces: "TQ: UWP# " and the line's own parts, written
// only when the logger's level lets them through.

#include <cstdint>
#include <cstdio>

#include "engine/foundation/log.h"

namespace TQ::UWP {

template <class... Parts>
void ControlLog(uint32_t level, const Parts&... parts) {
  Log::ILog* log = Log::CLog::Instance();
  if (!log || !log->IsLevel(level)) return;
  LogLine line(log);
  line << "TQ: "
       << "UWP# ";
  (line << ... << parts);
}

// A platform call that failed: its result at level 4, the operation and place at level 5.
inline void LogFailedResult(int32_t result, const char* operation, const char* file, int32_t sourceLine) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%08X", static_cast<uint32_t>(result));
  ControlLog(4, "FAILED HRESULT: ", static_cast<const char*>(hex));
  ControlLog(5, operation, "; ", file, "(", sourceLine, ")");
}

}  // namespace TQ::UWP
