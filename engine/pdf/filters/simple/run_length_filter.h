#pragma once
// "RunLengthDecode": runs of literal bytes and of one repeated byte, each behind a length byte.

#include <cstdint>

#include "engine/pdf/filters/base_filter.h"

namespace TQ {
namespace Filters {

class CRunLengthFilter final : public CBaseFilter {
 public:
  // Header 0..127 copies the next header + 1 bytes, 129..255 repeats the next byte 257 - header
  // times, 128 ends the data. A literal run cut by the end of the input gives the bytes present;
  // a repeat header without its byte gives nothing. Null streams raise ErrorInvalidParam; output
  // past the decode limit raises ErrorOutOfMemory.
  void Decode(IStream* in, IStream* out) override;
  // Two or more equal bytes become a repeat run (at most 128 copies), other bytes literal runs of
  // at most 128; the data ends with 128. An empty input gives the single byte 128.
  void Encode(IStream* in, IStream* out) override;

 private:
  // Feeds one byte to the pending run, writing the run it completes to `out`.
  void EncodeByte(uint8_t value, uint8_t*& out);
  void EndRun(uint8_t*& out);

  // 128: nothing pending; 0..127: a literal run of RunState + 1 bytes; 129..255: a repeat run of
  // 257 - RunState copies of RunBuffer[0].
  uint8_t m_runState = 128;
  uint8_t m_runBuffer[128] = {};
};

}  // namespace Filters
}  // namespace TQ
