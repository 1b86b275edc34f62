#pragma once
// Reads bit fields of any width up to 32, most significant bit first, over a byte cursor.

#include <cstdint>

namespace TQ {

class CStreamIterator;

class CBitReader {
 public:
  // Starts at the iterator's current byte with nothing consumed; the iterator is not owned.
  void Init(CStreamIterator* iterator) {
    m_iterator = iterator;
    m_consumed = 0;
  }
  // n from 1 to 8; missing bits past the end of the stream read as 0.
  uint32_t ReadSmall(uint32_t n);
  // n from 0 to 32, earliest bits highest; 0 bits answer 0.
  uint32_t ReadBits(uint32_t n);
  bool ReadBit() { return ReadSmall(1) == 1; }
  // Moves on to the next whole byte when bits of the current one were consumed, so that byte
  // reading can go on.
  void SkipPartialByte();
  bool AtEnd();

 private:
  CStreamIterator* m_iterator = nullptr;
  uint32_t m_consumed = 0;
};

}  // namespace TQ
