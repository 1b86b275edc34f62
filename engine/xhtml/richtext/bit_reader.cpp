/*
 * Bit fields are taken from the iterator's current byte, which is only peeked at until its last
 * bit is used. m_consumed counts the bits already taken from the top of that byte and stays
 * between 0 and 7.
 */
#include "engine/xhtml/richtext/bit_reader.h"

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/stream_iterator.h"

namespace TQ {

uint32_t CBitReader::ReadSmall(uint32_t n) {
  if (n < 1 || n > 8 || !m_iterator) ThrowEngineError(ErrorInvalidParam);
  const uint32_t current = m_iterator->PeekByte();
  const uint32_t left = 8 - m_consumed;
  if (n < left) {
    m_consumed += n;
    return (current >> (left - n)) & ((1u << n) - 1);
  }
  // The field uses up this byte. With 6 bits consumed and n = 5, the low 2 bits come first, then
  // the top 3 of the next byte, and m_consumed becomes 3.
  uint32_t value = current & ((1u << left) - 1);
  m_iterator->ReadByte();
  const uint32_t missing = n - left;
  if (missing > 0) value = (value << missing) | (uint32_t{m_iterator->PeekByte()} >> (8 - missing));
  m_consumed = missing;
  return value;
}

uint32_t CBitReader::ReadBits(uint32_t n) {
  if (n > 32) ThrowEngineError(ErrorInvalidParam);
  uint32_t value = 0;
  for (; n > 8; n -= 8) value = (value << 8) | ReadSmall(8);
  return n == 0 ? value : (value << n) | ReadSmall(n);
}

void CBitReader::SkipPartialByte() {
  if (m_consumed != 0 && m_iterator && !m_iterator->AtEnd()) m_iterator->ReadByte();
  m_consumed = 0;
}

bool CBitReader::AtEnd() { return !m_iterator || m_iterator->AtEnd(); }

}  // namespace TQ
