#include "engine/pdf/filters/flate/lz77_filter.h"

#include <cstdint>

#include "engine/foundation/errors.h"
#include "engine/foundation/memory/tq_array.h"
#include "engine/foundation/streams/stream.h"
#include "engine/pdf/filters/filter_limits.h"

namespace TQ {
namespace Filters {

void CLZ77Filter::Decode(IStream* in, IStream* out) {
  if (!in || !out) ThrowEngineError(ErrorInvalidParam);
  const uint64_t size = in->GetSize();
  if (size == 0) return;
  // Every input byte gives at most five output bytes, so the output stays within 32 bits.
  if (size > UINT32_MAX / 5 || size > GetDecodeLimit()) ThrowEngineError(ErrorOutOfMemory);

  tq_array<uint8_t> input;
  input.Resize(static_cast<uint32_t>(size), false);
  in->Rewind();
  uint32_t count = 0;
  while (count < size) {
    const uint32_t read = in->Read(input.Data() + count, static_cast<uint32_t>(size) - count);
    if (read == 0) break;
    count += read;
  }
  const uint8_t* data = input.Data();

  tq_array<uint8_t> output;
  output.Resize(count ? count : 1, false);
  for (uint32_t i = 0; i < count;) {
    const uint8_t b = data[i++];
    if (b == 0x00 || (b >= 0x09 && b <= 0x7F)) {
      // These bytes stand for themselves; 0x00 is a NUL of the text.
      output.Append(b);
    } else if (b <= 0x08) {
      if (count - i < b) ThrowEngineError(ErrorInvalidFormat);
      output.Append(data + i, b);
      i += b;
    } else if (b <= 0xBF) {
      if (i >= count) ThrowEngineError(ErrorInvalidFormat);
      const uint32_t pair = (uint32_t{b} << 8) | data[i++];
      const uint32_t distance = (pair >> 3) & 0x7FF;
      const uint32_t length = (pair & 7) + 3;
      if (distance == 0 || distance > output.Count()) ThrowEngineError(ErrorInvalidFormat);
      // Byte by byte: a reference may reach into the bytes it is producing.
      for (uint32_t k = 0; k < length; ++k) {
        const uint8_t copy = output[output.Count() - distance];  // Append may move the block
        output.Append(copy);
      }
    } else {
      output.Append(0x20);
      output.Append(static_cast<uint8_t>(b ^ 0x80));
    }
  }
  if (output.Count()) out->Write(output.Data(), output.Count());
}

}  // namespace Filters
}  // namespace TQ
