#include "engine/pdf/objects/save/xref_rows.h"

#include "engine/foundation/errors.h"
#include "engine/pdf/objects/save/stream_writer.h"
#include "engine/pdf/objects/xref/xref_entry.h"

namespace TQ {
namespace PDF {

namespace {

// Classic table lines have room for ten offset digits.
constexpr uint64_t kMaxClassicOffset = 9999999999ULL;

}  // namespace

void WriteClassicXRefLine(IStreamWriter* writer, uint64_t offset, uint32_t generation, char kind) {
  if (offset > kMaxClassicOffset || generation > CXRefEntry::kMaxGeneration)
    ThrowEngineError(ErrorOutOfRange);
  // Written digit by digit: no formatting routine, no locale.
  char line[20];
  for (int i = 9; i >= 0; --i, offset /= 10) line[i] = static_cast<char>('0' + offset % 10);
  line[10] = ' ';
  for (int i = 15; i >= 11; --i, generation /= 10) line[i] = static_cast<char>('0' + generation % 10);
  line[16] = ' ';
  line[17] = kind;
  line[18] = '\r';
  line[19] = '\n';
  writer->WriteBytes(line, sizeof line);
}

uint32_t XRefFieldWidth(uint64_t value) {
  uint32_t n = 1;
  while (n < 8 && (value >> (8 * n)) != 0) ++n;
  return n;
}

void WriteXRefStreamRow(IStreamWriter* writer, uint8_t type, uint64_t field2, uint32_t width2,
                        uint64_t field3, uint32_t width3) {
  if (width2 > 8 || width3 > 8) ThrowEngineError(ErrorLibrary);
  uint8_t bytes[1 + 8 + 8];
  uint32_t n = 0;
  bytes[n++] = type;
  for (uint32_t b = width2; b > 0; --b) bytes[n++] = static_cast<uint8_t>(field2 >> (8 * (b - 1)));
  for (uint32_t b = width3; b > 0; --b) bytes[n++] = static_cast<uint8_t>(field3 >> (8 * (b - 1)));
  writer->WriteBytes(bytes, n);
}

}  // namespace PDF
}  // namespace TQ
