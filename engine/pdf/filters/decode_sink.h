#pragma once
// The output side of a decoding filter: gathers decoded bytes into chunks, hands each full
// chunk to the output stream with one write, and stops a stream that expands past the decode
// limit (a decompression bomb) with ErrorOutOfMemory after writing the bytes up to the limit.

#include <cstdint>

#include "engine/foundation/memory/tq_array.h"

namespace TQ {

class IStream;

namespace Filters {

class CDecodeSink {
 public:
  // `limit` is the most bytes this sink may write in all.
  CDecodeSink(IStream* out, uint32_t chunkSize, uint64_t limit);
  CDecodeSink(const CDecodeSink&) = delete;
  CDecodeSink& operator=(const CDecodeSink&) = delete;

  void Put(uint8_t value) {
    if (m_fill == m_size) Flush();
    m_data[m_fill++] = value;
  }
  void Put(const uint8_t* bytes, uint32_t count);
  // `count` copies of `value`.
  void Fill(uint8_t value, uint64_t count);

  // Room for `count` bytes (at most the chunk size) to be written in place; Commit makes them
  // part of the output.
  uint8_t* Reserve(uint32_t count) {
    if (m_size - m_fill < count) Flush();
    return m_data + m_fill;
  }
  void Commit(uint32_t count) { m_fill += count; }
  uint32_t ChunkSize() const { return m_size; }

  // Writes the gathered bytes.
  void Flush();
  // Writes the gathered bytes, then raises `code`: decoded data before a data error stays in
  // the output.
  [[noreturn]] void Fail(int32_t code);

  // Bytes handed over so far, the gathered ones included.
  uint64_t Total() const { return m_written + m_fill; }
  uint64_t Limit() const { return m_limit; }

 private:
  IStream* m_out;
  tq_array<uint8_t> m_buffer;
  uint8_t* m_data;
  uint32_t m_size;
  uint32_t m_fill = 0;
  uint64_t m_written = 0;
  uint64_t m_limit;
};

}  // namespace Filters
}  // namespace TQ
