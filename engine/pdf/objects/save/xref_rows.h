#pragma once
// The rows of cross-reference data, as every saver writes them: the 20-byte line of a classic
// table and the binary row of a cross-reference stream.

#include <cstdint>

namespace TQ {
namespace PDF {

class IStreamWriter;

// "%010llu %05u n\r\n" (`kind` 'n' or 'f'); ErrorOutOfRange when the offset needs more than
// ten digits or the generation more than five.
void WriteClassicXRefLine(IStreamWriter* writer, uint64_t offset, uint32_t generation, char kind);

// The fewest bytes, at least one, that hold `value`: a width of the W array.
uint32_t XRefFieldWidth(uint64_t value);

// One row of a cross-reference stream: the type byte, then `field2` and `field3` big-endian in
// `width2` and `width3` bytes (at most 8 each).
void WriteXRefStreamRow(IStreamWriter* writer, uint8_t type, uint64_t field2, uint32_t width2,
                        uint64_t field3, uint32_t width3);

}  // namespace PDF
}  // namespace TQ
