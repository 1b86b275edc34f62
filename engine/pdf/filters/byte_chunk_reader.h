#pragma once
// Hands a filter the bytes of its input stream block by block: straight from the stream's own
// memory when it keeps its data in memory, otherwise through one read buffer.

#include <cstdint>

#include "engine/foundation/memory/tq_array.h"

namespace TQ {

class IStream;

namespace Filters {

class CByteChunkReader {
 public:
  // Reads `in` from its current position in blocks of at most `chunkSize` bytes; the read buffer
  // is never larger than the rest of the stream. `in` must outlive the reader.
  CByteChunkReader(IStream* in, uint32_t chunkSize);
  CByteChunkReader(const CByteChunkReader&) = delete;
  CByteChunkReader& operator=(const CByteChunkReader&) = delete;

  // The next block (valid until the following call); false at the end of the stream.
  bool Next(const uint8_t*& data, uint32_t& count);

 private:
  IStream* m_in;
  uint32_t m_chunkSize;
  tq_array<uint8_t> m_buffer;
};

}  // namespace Filters
}  // namespace TQ
