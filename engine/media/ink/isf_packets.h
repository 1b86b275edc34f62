#pragma once
// One compressed packet array of an ink stroke: an algorithm byte, then either bit-packed
// values (optionally second differences, the first two stored as multi-byte integers) or
// prefix-coded second differences with one of eight tables.

#include <cstdint>

#include "engine/foundation/memory/tq_array.h"

namespace TQ {

class CStreamIterator;

namespace ISF {

// The algorithm byte asking the writer to choose the coding.
constexpr uint8_t kPacketsAutomatic = 0xC0;

// Appends the values read to `out` (up to `count`; fewer when the data ends). False when the
// array is invalid: an unknown algorithm byte or table, a predicted packing of fewer than two
// values. A nested escape raises ErrorInvalidFormat, a value cut by the end of the stream
// ErrorOutOfRange.
bool ISFDecompressPackets(CStreamIterator& input, uint32_t count, tq_array<int32_t>& out);
// Appends one array. `algorithm` kPacketsAutomatic chooses the prefix code or bit packing,
// whichever the values suit; any other value is taken as a bit-packing width code.
void ISFCompressPackets(const int32_t* values, uint32_t count, tq_array<uint8_t>& bytes,
                        uint8_t algorithm = kPacketsAutomatic);

// The multi-byte integers of the format: 7 bits a byte, least significant group first. Groups
// past the first 32 bits are dropped on reading.
uint32_t ReadUnsigned(CStreamIterator& input);
int32_t ReadSigned(CStreamIterator& input);
void WriteUnsigned(tq_array<uint8_t>& bytes, uint32_t value);
void WriteSigned(tq_array<uint8_t>& bytes, int32_t value);

}  // namespace ISF
}  // namespace TQ
