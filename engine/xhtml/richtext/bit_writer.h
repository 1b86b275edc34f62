#pragma once
// Writers of bit fields up to 32 bits wide, most significant bit first: into an owned byte
// array, into a new memory stream, and onto the end of a caller's byte array. All three give
// the same bytes for the same fields.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/memory/tq_array.h"
#include "engine/foundation/streams/buffered_writer.h"

namespace TQ {

class IStream;

class CBitBufferWriter {
 public:
  CBitBufferWriter() = default;

  // n from 0 to 32; bits of the value above n are ignored.
  void WriteBits(uint32_t n, uint32_t value);
  void PushByte();
  // Appends a partly filled byte; with partial flushing off the pending bits are dropped.
  void Flush();
  void SetFlushPartial(bool flush) { m_flushPartial = flush; }

  const tq_array<uint8_t>& GetBytes() const { return m_bytes; }
  uint32_t GetByteCount() const { return m_written; }

 private:
  tq_array<uint8_t> m_bytes;
  uint8_t m_pending = 0;
  uint32_t m_free = 8;
  uint32_t m_written = 0;
  bool m_flushPartial = true;
};

class CBitStreamWriter {
 public:
  CBitStreamWriter();

  // n from 0 to 32; bits of the value above n are ignored.
  void WriteBits(uint32_t n, uint32_t value);
  void FlushByte();
  // Writes what is pending and answers the stream, positioned after its last byte.
  ISmartPtr<IStream> FinishToStream();

 private:
  ISmartPtr<IStream> m_stream;
  CBufferedWriter m_writer;
  uint8_t m_pending = 0;
  uint32_t m_free = 8;
};

class CBitPacker {
 public:
  // `freeBits` (0 to 7): the free low bits of the array's last byte.
  explicit CBitPacker(tq_array<uint8_t>& bytes, uint32_t freeBits = 0);

  // n from 1 to 8; the value is cut to its low n bits.
  void PutBits(uint32_t value, uint32_t n);
  // n from 0 to 32.
  void WriteBits(uint32_t value, uint32_t n);
  uint32_t GetFreeBits() const { return m_free; }

 private:
  tq_array<uint8_t>& m_bytes;
  uint32_t m_free;
};

}  // namespace TQ
