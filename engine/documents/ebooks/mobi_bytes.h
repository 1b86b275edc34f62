#pragma once
// Byte helpers the MOBI readers share: big-endian fields, whole reads from streams and the
// readers' log lines.

#include <cstdint>

#include "engine/foundation/log.h"
#include "engine/foundation/memory/allocator.h"

namespace TQ {
class IStream;

namespace PALM {

inline uint16_t ReadBE16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
inline uint32_t ReadBE32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// Reads until `count` bytes arrived or the stream ends; gives the bytes read.
uint32_t ReadUpTo(IStream* stream, void* buffer, uint32_t count);
// Exactly `count` bytes at `offset`, else ErrorInvalidFormat.
void ReadExactAt(IStream* stream, uint64_t offset, void* buffer, uint32_t count);
// The whole stream from its start; a stream larger than `maximum` raises ErrorInvalidFormat.
void ReadWhole(IStream* stream, tq_vector<uint8_t>& bytes, uint64_t maximum);

// Writes "TQ: " and the parts as one log line when the logger is at `level` or above.
template <class... Parts>
void MobiLog(int32_t level, const Parts&... parts) {
  Log::ILog* log = Log::CLog::Instance();
  if (!log || !log->IsLevel(level)) return;
  LogLine line(log);
  line << "TQ: ";
  (line << ... << parts);
}

}  // namespace PALM
}  // namespace TQ
