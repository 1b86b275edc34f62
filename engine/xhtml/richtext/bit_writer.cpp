/*
 * Packs bit fields into bytes from the highest bit down. PackBits serves the first two writers:
 * between calls it keeps an unfinished byte and the number of its free low bits, and it passes on
 * each finished byte. CBitPacker has no pending byte of its own; the last byte of the caller's
 * array plays that part, so the array is up to date after each call.
 */
#include "engine/xhtml/richtext/bit_writer.h"

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"

namespace TQ {
namespace {

uint32_t LowBits(uint32_t value, uint32_t n) { return n >= 32 ? value : value & ((1u << n) - 1); }

// The common step of the byte-array and the stream writer: fills the pending byte from the top
// and hands each completed byte to `emit`.
template <class Emit>
void PackBits(uint8_t& pending, uint32_t& free, uint32_t n, uint32_t value, Emit&& emit) {
  if (n > 32) ThrowEngineError(ErrorInvalidParam);
  if (n == 0) return;
  value = LowBits(value, n);
  if (n < free) {
    free -= n;
    pending = static_cast<uint8_t>(pending | (value << free));
    return;
  }
  // With free = 3 and the 5-bit value 10110, 101 completes the pending byte and 10 goes to the top
  // of the next: pending 0x80, free 6. free must be read before emit, because PushByte resets that
  // same member.
  n -= free;
  pending = static_cast<uint8_t>(pending | (value >> n));
  emit(pending);
  for (; n > 8; n -= 8) emit(static_cast<uint8_t>(value >> (n - 8)));
  // A full last byte goes out at once instead of staying pending with no free bits.
  if (n == 8) {
    emit(static_cast<uint8_t>(value));
    n = 0;
  }
  free = 8 - n;
  pending = static_cast<uint8_t>(LowBits(value, n) << free);
}

}  // namespace

void CBitBufferWriter::WriteBits(uint32_t n, uint32_t value) {
  PackBits(m_pending, m_free, n, value, [this](uint8_t byte) {
    m_pending = byte;
    PushByte();
  });
}

void CBitBufferWriter::PushByte() {
  m_bytes.Append(m_pending);
  ++m_written;
  m_pending = 0;
  m_free = 8;
}

void CBitBufferWriter::Flush() {
  if (!m_flushPartial) {
    m_free = 0;
  } else if (m_free != 8) {
    PushByte();
  }
}

CBitStreamWriter::CBitStreamWriter() : m_stream(CMemoryStream::Create()), m_writer(m_stream.Get()) {}

void CBitStreamWriter::WriteBits(uint32_t n, uint32_t value) {
  PackBits(m_pending, m_free, n, value, [this](uint8_t byte) { m_writer.PutByte(byte); });
}

void CBitStreamWriter::FlushByte() {
  if (m_free != 8) m_writer.PutByte(m_pending);
  m_pending = 0;
  m_free = 8;
}

ISmartPtr<IStream> CBitStreamWriter::FinishToStream() {
  FlushByte();
  return ISmartPtr<IStream>(m_writer.Flush());
}

CBitPacker::CBitPacker(tq_array<uint8_t>& bytes, uint32_t freeBits) : m_bytes(bytes), m_free(freeBits) {
  if (freeBits > 7 || (freeBits != 0 && bytes.Count() == 0)) ThrowEngineError(ErrorInvalidParam);
}

void CBitPacker::PutBits(uint32_t value, uint32_t n) {
  if (n < 1 || n > 8) ThrowEngineError(ErrorInvalidParam);
  value = LowBits(value, n);
  if (m_free > 0) {
    uint8_t& last = m_bytes[m_bytes.Count() - 1];
    last = static_cast<uint8_t>(last | (n > m_free ? value >> (n - m_free) : value << (m_free - n)));
  }
  if (n <= m_free) {
    m_free -= n;
    return;
  }
  // Here 1 to 8 bits are left, so m_free ends between 0 and 7, the range the constructor accepts.
  const uint32_t rest = n - m_free;
  m_bytes.Append(static_cast<uint8_t>(LowBits(value, rest) << (8 - rest)));
  m_free = 8 - rest;
}

void CBitPacker::WriteBits(uint32_t value, uint32_t n) {
  if (n > 32) ThrowEngineError(ErrorInvalidParam);
  value = LowBits(value, n);
  // The odd bits go first: 12 bits are written as 4 and then 8. Each whole byte then fills the
  // m_free low bits of the last byte and leaves as many free in the new one.
  if (n % 8 != 0) PutBits(value >> (n - n % 8), n % 8);
  for (uint32_t shift = n - n % 8; shift >= 8; shift -= 8) {
    const uint32_t byte = (value >> (shift - 8)) & 0xFF;
    if (m_free > 0) {
      uint8_t& last = m_bytes[m_bytes.Count() - 1];
      last = static_cast<uint8_t>(last | (byte >> (8 - m_free)));
    }
    m_bytes.Append(static_cast<uint8_t>(byte << m_free));
  }
}

}  // namespace TQ
